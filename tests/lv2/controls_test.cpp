// What the plugin adds around the synthesizer for a player: the sustain pedal, the panic trigger,
// the output gain, and program changes kept to the programs the bank has.
#include <cmath>

#include "tests/lv2/test_support.h"
#include "tests/lv2/tune_events.h"

namespace {

constexpr double rate = 44100;

// Renders the notes on a fresh instance with the sine bank, so two calls share no plugin state and
// their outputs can be compared value by value. The gain is set before the first block runs. Left
// and right values alternate in the result.
std::vector<float> played(HostWorld& world, const std::vector<Played>& notes, double seconds, float gain_db = 0) {
    HostInstance host(world, rate);
    EXPECT_TRUE(host.ok());
    load_bank(host, sine_bank);
    host.gain_db = gain_db;
    return play(host, notes, seconds, rate);
}

TEST(Lv2Controls, SustainPedalHoldsNoteOffsUntilItIsLifted) {
    HostWorld world;
    ASSERT_NE(world.plugin, nullptr);
    // Two event lists that must sound the same: one with pedal events, the other without them and
    // with the note-offs moved to where the pedal should let them through.
    struct Case {
        const char* what;
        std::vector<Played> with_pedal, as_if;
    };
    // In the first case the note-off at 10000 waits for the pedal to lift at 30000. In the third
    // the second strike releases the waiting note-off at 20000, and the last note-off comes after
    // the lift, so it acts at once at 40000.
    const Case cases[] = {
        {"a note let go under the pedal ends when the pedal lifts",
         {{0, note_on(0, 69, 100)}, {1000, control_change(0, 64, 127)}, {10000, note_off(0, 69)}, {30000, control_change(0, 64, 0)}},
         {{0, note_on(0, 69, 100)}, {30000, note_off(0, 69)}}},
        {"a note-on of velocity 0 is a note-off the pedal holds too",
         {{0, note_on(0, 69, 100)}, {1000, control_change(0, 64, 100)}, {10000, note_on(0, 69, 0)}, {30000, control_change(0, 64, 10)}},
         {{0, note_on(0, 69, 100)}, {30000, note_off(0, 69)}}},
        {"a key struck again under the pedal is let go first",
         {{0, note_on(0, 69, 100)}, {1000, control_change(0, 64, 127)}, {10000, note_off(0, 69)}, {20000, note_on(0, 69, 90)},
          {30000, control_change(0, 64, 0)}, {40000, note_off(0, 69)}},
         {{0, note_on(0, 69, 100)}, {20000, note_off(0, 69)}, {20000, note_on(0, 69, 90)}, {40000, note_off(0, 69)}}},
        {"the pedal of another channel holds nothing here",
         {{0, note_on(0, 69, 100)}, {1000, control_change(1, 64, 127)}, {10000, note_off(0, 69)}},
         {{0, note_on(0, 69, 100)}, {10000, note_off(0, 69)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<float> a = played(world, c.with_pedal, 1.5), b = played(world, c.as_if, 1.5);
        // Two silent renders would also compare equal, so the note has to be heard first.
        EXPECT_GT(peak(a), 0.1);
        const Difference d = compare(a, b);
        EXPECT_EQ(d.differing, 0u) << "largest difference " << d.largest;
    }
    // Without the pedal's hold the first case's note would end at 10,000: the comparison can fail.
    EXPECT_GT(compare(played(world, cases[0].with_pedal, 1.5), played(world, {{0, note_on(0, 69, 100)}, {10000, note_off(0, 69)}}, 1.5))
                  .differing,
              0u);
}

TEST(Lv2Controls, PanicSilencesHeldNotesAndThePedal) {
    HostWorld world;
    for (const bool panic : {false, true}) {
        SCOPED_TRACE(panic ? "panic" : "no panic");
        HostInstance host(world, rate);
        load_bank(host, sine_bank);
        std::vector<float> tail;
        // No note-off is ever sent, so without panic the note is still held after the pedal lifts
        // at block 30.
        host.run(256, {{0, note_on(0, 69, 100), {}, false}, {0, control_change(0, 64, 127), {}, false}});
        for (int block = 0; block < 200; ++block) {
            host.panic = panic && block >= 20 ? 1.0f : 0.0f;  // a rise at block 20, held high after it
            host.run(256, block == 30 ? std::vector<HostEvent>{{0, control_change(0, 64, 0), {}, false}} : std::vector<HostEvent>{});
            // Only the left channel from block 100 on is kept, 100 * 256 = 25600 values. That
            // leaves the note 80 blocks after the panic to die away.
            if (block >= 100) tail.insert(tail.end(), host.left(), host.left() + 256);
        }
        if (panic) {
            EXPECT_LT(peak(tail), 1e-4);
        } else {
            EXPECT_GT(peak(tail), 0.1);
        }
    }
}

TEST(Lv2Controls, OutputGainScalesAfterAOneBlockRamp) {
    HostWorld world;
    const std::vector<Played> note = {{0, note_on(0, 69, 100)}};
    const std::vector<float> reference = played(world, note, 0.5);
    for (const float db : {0.0f, -6.0f, 12.0f, -60.0f, -200.0f}) {
        SCOPED_TRACE(db);
        const std::vector<float> out = played(world, note, 0.5, db);
        // Gains below -60 dB count as -60, so -200 also expects a factor of 0.001; 12 dB expects
        // about 3.98.
        const double expected = std::pow(10.0, std::max(db, -60.0f) / 20.0);
        // At 0 dB even the first block must match, since there is nothing to ramp to.
        if (db == 0.0f) {
            EXPECT_EQ(compare(out, reference).differing, 0u);
        }
        // From the second block of 256 on, every value is the reference times the gain.
        for (size_t i = 2 * 256; i < out.size(); i += 97) {
            ASSERT_NEAR(out[i], reference[i] * expected, 1e-6 * std::max(1.0, expected)) << "value " << i;
        }
    }
}

// A gain that is not a number keeps the last one: the output stays finite and at that gain.
TEST(Lv2Controls, ANaNGainKeepsTheLastGain) {
    HostWorld world;
    const std::vector<Played> note = {{0, note_on(0, 69, 100)}};
    const std::vector<float> reference = played(world, note, 0.5, -6.0f);
    HostInstance host(world, rate);
    ASSERT_TRUE(host.ok());
    load_bank(host, sine_bank);
    std::vector<float> out;
    // The blocks are run by hand here because the gain has to change between them. The reference
    // stays at -6 dB throughout, so from block 10 on the NaN must leave the output as it was.
    for (uint32_t block = 0; 256 * block < reference.size() / 2; ++block) {
        host.gain_db = block < 10 ? -6.0f : std::nanf("");
        host.run(256, block == 0 ? std::vector<HostEvent>{{0, note.front().midi, {}, false}} : std::vector<HostEvent>{});
        for (uint32_t i = 0; i < 256; ++i) {
            out.push_back(host.left()[i]);
            out.push_back(host.right()[i]);
        }
        host.run_worker();
        host.deliver_responses();
    }
    // Whole blocks can overshoot the reference: 22050 frames would take 87 blocks, or 22272
    // frames, and the surplus is cut before comparing.
    out.resize(reference.size());
    EXPECT_EQ(compare(out, reference).differing, 0u);
}

// The controller ports act as the tune's controller events on the focused channel: a port set to 40
// sounds as a controller 7 of 40 sent at the block's start, on the channel in focus only; moving the
// focus sends nothing.
TEST(Lv2Controls, ControllerPortsAreTheFocusedChannelsControllerEvents) {
    HostWorld world;
    // The focus port counts channels from 1 while the events count from 0, so focus 1 is the
    // channel the note plays on. At block 40 the focus moves to 3 with the port value unchanged,
    // which must not disturb the sounding note.
    auto render = [&](float focus, float level, const std::vector<HostEvent>& first_block) {
        HostInstance host(world, rate);  // the built-in bank: controller 7 is every patch's level
        EXPECT_TRUE(host.ok());
        std::vector<float> out;
        for (int block = 0; block < 80; ++block) {
            host.focus = block < 40 ? focus : 3.0f;
            host.controllers[6] = level;
            std::vector<HostEvent> events = block == 0 ? first_block : std::vector<HostEvent>{};
            // The note goes in after the given events at the same frame, so a controller event
            // already applies when the note starts.
            if (block == 0) events.push_back({0, note_on(0, 57, 100), {}, false});
            host.run(256, events);
            out.insert(out.end(), host.left(), host.left() + 256);
        }
        return out;
    };
    // The port stays at 127 beside the event of 40. If it overrode the event, this render would
    // equal the plain one and the check for a difference below would fail.
    const std::vector<float> by_event = render(1, 127, {{0, control_change(0, 7, 40), {}, false}});
    const std::vector<float> plain = render(1, 127, {});
    EXPECT_GT(peak(plain), 1e-3);
    EXPECT_GT(compare(by_event, plain).differing, 0u);
    EXPECT_EQ(compare(render(1, 40, {}), by_event).differing, 0u) << "the port is the controller event";
    EXPECT_EQ(compare(render(2, 40, {}), plain).differing, 0u) << "channel 2 plays nothing here";
    EXPECT_EQ(compare(render(1, std::nanf(""), {}), plain).differing, 0u) << "a NaN value is no value";
}

TEST(Lv2Controls, ProgramsTheBankDoesNotHaveAreIgnored) {
    HostWorld world;
    // Program changes are queued ahead of the note at frame 0, so the note sounds with whichever
    // program was last accepted.
    auto with_programs = [&](const std::vector<int>& programs) {
        HostInstance host(world, rate);  // the built-in bank
        std::vector<Played> notes;
        for (const int p : programs) notes.push_back({0, program_change(0, p)});
        notes.push_back({0, note_on(0, 57, 100)});
        return play(host, notes, 0.5, rate);
    };
    // Programs count from 0, so the count itself is the first number the bank does not have.
    const int programs = static_cast<int>(bank_program_count(soundtrack_bank()));
    const std::vector<float> plain = with_programs({});
    EXPECT_GT(peak(plain), 1e-3);
    EXPECT_EQ(compare(with_programs({programs, 127, programs + 50}), plain).differing, 0u);
    // Selecting a program that exists must change the sound; otherwise the equality above would
    // hold even if program changes did nothing.
    EXPECT_GT(compare(with_programs({soundtrack_program("pad")}), plain).differing, 0u);
}

}  // namespace
