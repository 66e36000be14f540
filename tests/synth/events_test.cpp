#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "synth_test_support.h"

using namespace synth_test;

namespace {

std::vector<uint8_t> patch_with(uint8_t polyphony, uint8_t key_sync_mode = 0) {
    std::vector<uint8_t> p = plain_patch();
    p[patch_polyphony_offset] = polyphony;
    p[vp_key_sync_mode] = key_sync_mode;
    return p;
}

}  // namespace

TEST(Events, RunningStatusWithinAndAcrossCalls) {
    Instance synth({patch_with(4)});
    synth.events({0x90, 0x3C, 0x64, 0x3C, 0x00});  // note on, then note off by velocity 0
    EXPECT_EQ(synth.state->voice_map[0], 0);
    EXPECT_EQ(synth.state->voices[0].note, 60);
    EXPECT_EQ(synth.state->voices[0].gate, 0u);
    EXPECT_EQ(synth.state->running_status, 0x90u);

    synth.events({0x3E, 0x50});  // the status of the last call is still in force
    EXPECT_EQ(synth.state->voice_map[1], 0);
    EXPECT_EQ(synth.state->voices[1].note, 62);
    EXPECT_EQ(synth.state->voices[1].gate, 1u);
    EXPECT_EQ(synth.state->voices[1].velocity, 80.0f);

    synth.events({0x80, 0x3E, 0x7F});  // note off: velocity ignored
    EXPECT_EQ(synth.state->voices[1].gate, 0u);

    // Data bytes are taken as they come: a velocity of 200 is a velocity of 200.
    synth.events({0x91, 0x40, 200});
    EXPECT_EQ(synth.state->voices[2].velocity, 200.0f);
    EXPECT_EQ(synth.state->voice_map[2], 1);
}

TEST(Events, DataWithoutStatusAndIgnoredMessages) {
    Instance synth({patch_with(4)});
    synth.events({0x3C, 0x64, 0x3C, 0x64});
    EXPECT_EQ(synth.owned_by(0), 0);
    EXPECT_EQ(synth.state->running_status, 0u);

    // Key pressure, channel pressure and pitch bend consume their bytes and do nothing.
    synth.events({0xA0, 0x3C, 0x40, 0xD0, 0x20, 0xE0, 0x00, 0x7F, 0x90, 0x3C, 0x64});
    EXPECT_EQ(synth.owned_by(0), 1);
    EXPECT_EQ(synth.state->voices[0].note, 60);
}

TEST(Events, SystemStatusWithDataStopsAtTheTerminator) {
    Instance synth({patch_with(4)});
    // After the terminator lies a note on that must never be read.
    const uint8_t events[] = {0xF8, 0x3C, 0x64, 0x11, 0xFD, 0x90, 0x40, 0x7F, 0xFD};
    synth_process_events(synth.state.get(), events);
    EXPECT_EQ(synth.owned_by(0), 0);
    EXPECT_EQ(synth.state->running_status, 0xF8u);

    // Data after a system status is skipped up to the next status, which then acts.
    synth.events({0xFE, 0x01, 0x02, 0x92, 0x30, 0x40});
    EXPECT_EQ(synth.owned_by(2), 1);
}

// An event string whose last byte, the terminator, is the last byte of a readable page followed by a
// page that cannot be read: reading one byte past the terminator ends the test with a fault.
class GuardedEvents {
public:
    GuardedEvents() {
        page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        memory_ = static_cast<uint8_t*>(mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (memory_ != MAP_FAILED) mprotect(memory_ + page_, page_, PROT_NONE);
    }
    ~GuardedEvents() {
        if (memory_ != MAP_FAILED) munmap(memory_, 2 * page_);
    }
    bool ok() const { return memory_ != MAP_FAILED; }
    // Copies the bytes so that they end at the guard page.
    const uint8_t* place(const std::vector<uint8_t>& bytes) {
        uint8_t* start = memory_ + page_ - bytes.size();
        std::memcpy(start, bytes.data(), bytes.size());
        return start;
    }

private:
    size_t page_ = 0;
    uint8_t* memory_ = static_cast<uint8_t*>(MAP_FAILED);
};

TEST(Events, TerminatorEndsTheStringWhereverItStands) {
    GuardedEvents guard;
    ASSERT_TRUE(guard.ok());
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t voices;  // sounding on channel 0 afterwards
    } const cases[] = {
        {"note on without velocity", {0x90, 0x3C, 0xFD}, 0},
        {"note on without data", {0x90, 0xFD}, 0},
        {"a whole note, then one cut short by running status", {0x90, 0x3C, 0x64, 0x3E, 0xFD}, 1},
        {"note off cut short", {0x90, 0x3C, 0x64, 0x80, 0x3C, 0xFD}, 1},
        {"controller cut short", {0xB0, 0x07, 0xFD}, 0},
        {"controller without data", {0xB0, 0xFD}, 0},
        {"program change without data", {0xC0, 0xFD}, 0},
        {"channel pressure without data", {0xD0, 0xFD}, 0},
        {"key pressure cut short", {0xA0, 0x3C, 0xFD}, 0},
        {"pitch bend cut short", {0xE0, 0x00, 0xFD}, 0},
        {"system status with data", {0xF8, 0x01, 0x02, 0xFD}, 0},
        {"terminator alone", {0xFD}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Instance synth({patch_with(4)});
        synth_process_events(synth.state.get(), guard.place(c.bytes));
        EXPECT_EQ(synth.owned_by(0), c.voices);
        EXPECT_EQ(synth.state->controller_bytes[0][controller_volume], 127);  // the cut controller did nothing
    }
    // A note off cut short leaves the note held: the message is dropped, not completed.
    Instance synth({patch_with(4)});
    synth_process_events(synth.state.get(), guard.place({0x90, 0x3C, 0x64, 0x80, 0x3C, 0xFD}));
    EXPECT_EQ(synth.state->voices[0].gate, 1u);
}

TEST(Events, ResetMessageReinitialises) {
    Instance synth({patch_with(4), patch_with(4)});
    synth.events({0xC3, 0x01, 0x90, 0x3C, 0x64, 0xB0, 0x07, 0x20});
    synth.render(300);
    synth.events({0xFF, 0x3C, 0x64});  // the data after the reset finds no running status
    int32_t poly[17], programs[16];
    synth_get_poly(synth.state.get(), poly);
    synth_get_programs(synth.state.get(), programs);
    for (int i = 0; i < 17; ++i) EXPECT_EQ(poly[i], 0) << i;
    for (int i = 0; i < 16; ++i) EXPECT_EQ(programs[i], 0) << i;
    EXPECT_EQ(synth.state->controller_bytes[0][7], 127);
    EXPECT_EQ(synth.state->running_status, 0u);
    EXPECT_EQ(synth.state->samples_left, 0u);
    EXPECT_EQ(synth.state->patch_map, synth.patch_map.data());
    EXPECT_EQ(synth.state->sample_rate, 44100);
}

TEST(Events, PolyphonyOneTakesOverTheVoiceByKeySyncMode) {
    for (uint8_t mode : {0, 2}) {
        std::vector<uint8_t> patch = patch_with(1, mode);
        patch[vp_env1_attack] = 100;  // a slow attack, so the level at the second note is mid-way
        Instance synth({patch});
        synth.events({0x90, 0x3C, 0x64});
        synth.render(128 * 10);
        const float level = synth.state->voices[0].envelopes[0].level;
        ASSERT_GT(level, 0.0f);
        synth.events({0x90, 0x3E, 0x64});
        EXPECT_EQ(synth.owned_by(0), 1);
        EXPECT_EQ(synth.state->voice_map[0], 0);
        EXPECT_EQ(synth.state->voices[0].note, 62);
        EXPECT_EQ(synth.state->voices[0].envelopes[0].state, envelope_attack);
        EXPECT_EQ(synth.state->voices[0].envelopes[0].level, mode == 0 ? level : 0.0f) << int(mode);
        EXPECT_EQ(synth.state->voices[0].current_volume == 0.0f, mode == 2) << int(mode);
    }
}

TEST(Events, ReleaseTakesTheLowestMatchingHeldVoice) {
    Instance synth({patch_with(8)});
    synth.events({0x90, 0x3C, 0x64, 0x3C, 0x64, 0x91, 0x3C, 0x64});
    synth.events({0x80, 0x3C, 0x00});
    EXPECT_EQ(synth.state->voices[0].gate, 0u);
    EXPECT_EQ(synth.state->voices[1].gate, 1u);
    EXPECT_EQ(synth.state->voices[2].gate, 1u);  // channel 1's voice is another channel's
    synth.events({0x80, 0x3C, 0x00});
    EXPECT_EQ(synth.state->voices[1].gate, 0u);
    synth.events({0x80, 0x3C, 0x00});  // no held match left on channel 0
    EXPECT_EQ(synth.state->voices[2].gate, 1u);
}

TEST(Events, StealingWithinTheChannelPrefersReleasedThenOldest) {
    Instance synth({patch_with(2)});
    synth.events({0x90, 0x30, 0x64, 0x32, 0x64});  // voices 0 and 1
    synth.events({0x90, 0x34, 0x64});              // at polyphony, none released: oldest, voice 0
    EXPECT_EQ(synth.state->voices[0].note, 0x34);
    EXPECT_EQ(synth.owned_by(0), 2);
    synth.events({0x90, 0x32, 0x00});              // release voice 1 (stamp 1, older than voice 0's 2)
    synth.events({0x90, 0x35, 0x64, 0x91, 0x36, 0x64});
    EXPECT_EQ(synth.state->voices[1].note, 0x35);
    EXPECT_EQ(synth.state->voice_map[2], 1);  // the other channel takes a free voice
    EXPECT_EQ(synth.owned_by(0), 2);
    // A released but newer voice is still preferred over an older held one.
    synth.events({0x90, 0x35, 0x00, 0x90, 0x37, 0x64});
    EXPECT_EQ(synth.state->voices[1].note, 0x37);
    EXPECT_EQ(synth.state->voices[0].note, 0x34);
}

TEST(Events, GlobalStealingTakesTheOldestAllocationAnywhere) {
    Instance synth({patch_with(16)});
    for (uint8_t c = 0; c < 4; ++c)
        for (uint8_t k = 0; k < 16; ++k) synth.events({static_cast<uint8_t>(0x90 | c), static_cast<uint8_t>(40 + k), 0x64});
    int32_t poly[17];
    synth_get_poly(synth.state.get(), poly);
    EXPECT_EQ(poly[16], 64);
    synth.events({0x94, 0x50, 0x64});  // channel 4 is below its polyphony, no voice is free
    EXPECT_EQ(synth.state->voice_map[0], 4);
    EXPECT_EQ(synth.state->channel_last_voice[4], 0);
    synth.events({0x95, 0x51, 0x64});
    EXPECT_EQ(synth.state->voice_map[1], 5);
    // A released voice anywhere goes first, even though voice 2 is older.
    synth.events({0x83, 40 + 5, 0x00});  // channel 3, key 45: voice 53
    synth.events({0x96, 0x52, 0x64});
    EXPECT_EQ(synth.state->voice_map[53], 6);
    EXPECT_EQ(synth.state->voice_map[2], 0);
    EXPECT_EQ(synth.state->alloc_counter, 67u);

    // Among equal stamps the strict comparison keeps the lowest-numbered voice.
    for (uint32_t& stamp : synth.state->voice_stamp) stamp = 7;
    synth.events({0x97, 0x53, 0x64});
    EXPECT_EQ(synth.state->voice_map[0], 7);
}

TEST(Events, PolyphonyZeroIgnoresTheNote) {
    Instance synth({patch_with(0)});
    synth.events({0x90, 0x3C, 0x64, 0x3E, 0x64});
    EXPECT_EQ(synth.owned_by(0), 0);
    EXPECT_EQ(synth.state->alloc_counter, 0u);
    synth.render(256);  // and renders without touching any voice
    EXPECT_EQ(synth.owned_by(0), 0);
}

TEST(Events, ProgramChangeAndControllers) {
    Instance synth({patch_with(4), patch_with(4)});
    EXPECT_EQ(synth.state->controller_bytes[5][7], 127);
    synth.events({0xB0, 1, 11, 2, 22, 6, 66, 7, 77, 0, 99, 8, 88});
    const uint8_t* bytes = synth.state->controller_bytes[0];
    EXPECT_EQ(bytes[1], 11);
    EXPECT_EQ(bytes[2], 22);
    EXPECT_EQ(bytes[6], 66);
    EXPECT_EQ(bytes[7], 77);
    EXPECT_EQ(bytes[0], 0);  // controller 0 is ignored, it is not the program byte
    synth.events({0x90, 0x3C, 0x64});

    synth.events({0xC0, 0x80});  // program 0 again (0x80 & 0x7F): no voice freed, controllers cleared
    EXPECT_EQ(synth.owned_by(0), 1);
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(bytes[i], 0) << i;
    EXPECT_EQ(bytes[7], 77);

    synth.events({0xB0, 3, 33, 0xC0, 0x01});  // another program frees the channel's voices at once
    EXPECT_EQ(synth.owned_by(0), 0);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[3], 0);
    EXPECT_EQ(bytes[7], 77);

    synth.events({0x90, 0x3C, 0x64, 0x3E, 0x64, 0x91, 0x40, 0x64});
    synth.events({0xB0, 123, 0});  // all notes off: released, still owned
    EXPECT_EQ(synth.owned_by(0), 2);
    for (int v = 0; v < 2; ++v) EXPECT_EQ(synth.state->voices[v].gate, 0u);
    EXPECT_EQ(synth.state->voices[2].gate, 1u);
    synth.state->voices[0].oscillators[0].phase = 1234;
    synth.events({0xB0, 120, 0});  // all sound off: reset and freed
    EXPECT_EQ(synth.owned_by(0), 0);
    EXPECT_EQ(synth.owned_by(1), 1);
    EXPECT_EQ(synth.state->voices[0].oscillators[0].phase, 0u);
}

TEST(Events, ChannelSixteenReachesTheSpeechSynthesizer) {
    Instance synth({patch_with(4)});
    SpeechSynth& speech = *static_cast<SpeechSynth*>(synth_speech_state(synth.state.get()));
    speech.wait_flag = 1;
    synth.events({0x9F, 0x3C, 0x64});
    EXPECT_EQ(speech.wait_flag, 0u);
    EXPECT_EQ(synth.owned_by(15), 1);
    speech.hold_flag = 1;
    synth.events({0x8F, 0x3C, 0x00});
    EXPECT_EQ(speech.hold_flag, 0u);
    speech.hold_flag = 1;
    synth.events({0xBF, 125, 0});
    EXPECT_EQ(speech.hold_flag, 0u);
    const float scale = speech.formant_scale;
    synth.events({0xBF, 5, 100});
    EXPECT_NE(speech.formant_scale, scale);
    speech.wait_flag = 1;
    synth.events({0x9E, 0x3C, 0x64, 0xBE, 5, 10});  // channel 15 (0-based 14) is not the speech channel
    EXPECT_EQ(speech.wait_flag, 1u);
}
