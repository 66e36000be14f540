/*
 * Checks the tune player against a recording synthesizer. A test describes a tune, has it written
 * as an image, opens it, starts it with play_from and renders; it then reads the player's fields,
 * the rendered samples and the batches logged in the global fake_synth. That log is shared by the
 * tests, so it is reset before each one, and its sample positions count from the last synth_init,
 * which play_from causes anew. The tests go from parsing and refused images through batch contents
 * and tick-to-sample timing to states and seeking.
 */
#include "music/tune_player.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/music/fake_synth.h"
#include "tests/music/crafted_tune_image.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct PlayerFixture : ::testing::Test {
    std::unique_ptr<TunePlayer> owner = std::make_unique<TunePlayer>();
    TunePlayer& player = *owner;
    // An opened player points into these bytes (its tempo map, lists and blocks are compared with
    // image.data() below), so they must stay in place while it plays. That is why open() stores
    // the image here and not in a local variable.
    Bytes image;

    void SetUp() override {
        reset_fake_synth();
        // With 1000 units per second, play_from takes milliseconds: 250 means 11,025 samples at
        // 44,100 Hz.
        tune_player_set_time_unit(player, 1000);
    }
    bool open(const TestTune& tune, uint32_t rate = 44100) {
        image = build_tune_image(tune);
        return tune_player_open(player, image.data(), static_cast<uint32_t>(image.size()), rate);
    }
    // Renders in pieces of `piece` samples; returns the interleaved output.
    std::vector<float> render(uint32_t count, uint32_t piece = 1000) {
        // The filler 123 is neither silence nor a value the player should leave behind, so samples
        // that render does not write make all_zero fail.
        std::vector<float> out(2 * static_cast<size_t>(count), 123.0f);
        for (uint32_t done = 0; done < count;) {
            const uint32_t n = std::min(piece, count - done);
            tune_player_render(player, out.data() + 2 * static_cast<size_t>(done), n);
            done += n;
        }
        return out;
    }
    std::vector<uint64_t> batch_samples() const {
        std::vector<uint64_t> at;
        for (const FakeBatch& b : fake_synth.batches) at.push_back(b.at_sample);
        return at;
    }
};

bool all_zero(const std::vector<float>& v) {
    for (float x : v)
        if (x != 0.0f) return false;
    return true;
}

// One note on channel 0 at each given tick.
TestTune notes_at(const std::vector<uint32_t>& ticks, uint32_t usec_per_beat = 0) {
    TestTune tune;
    if (usec_per_beat) tune.tempo.push_back({0, usec_per_beat});
    for (uint32_t t : ticks) tune.channels[0].notes.push_back({t, 60, 100});
    return tune;
}

// ---- Parsing ------------------------------------------------------------------------------------

TEST_F(PlayerFixture, ParsesEverySectionAndHandsTheBlocksToTheSynthesizer) {
    TestTune tune;
    tune.ticks_per_beat = 96;
    tune.length_ticks = 4321;
    tune.tempo = {{0, 400000, 3, 4, 24}, {960, 300000}};
    tune.channels[1].notes = {{0, 60, 100}, {96, 60, 0}};
    tune.channels[1].programs = {{0, 2}};
    tune.channels[1].bends = {{10, 0, 64}};
    tune.channels[1].controllers[6] = {{0, 100}, {5, 90}, {7, 80}};
    tune.channels[4].notes = {{48, 50, 70}};
    tune.globals = Bytes(23, 7);
    tune.patches = make_patch_block(3, 2);
    tune.speech = make_speech_block({"HELLO", "!ERER"});
    ASSERT_TRUE(open(tune));

    const uint8_t* base = image.data();
    EXPECT_EQ(player.ticks_per_beat, 96u);
    // The divisor is ticks per beat times 10,000, here 96 * 10,000. Its counterpart is
    // tempo_scale, the rate times the microseconds per beat over 100; their quotient is the
    // samples per tick.
    EXPECT_EQ(player.tick_divisor, 960000u);
    EXPECT_EQ(player.length_ticks, 4321u);
    EXPECT_EQ(player.tempo_map, base + 12);
    EXPECT_EQ(player.tempo_event_count, 2u);
    // Channel 0 is 4 bytes; channel 1 starts at 12 + 20 + 4 = 36 with its note count.
    const TuneChannel& ch1 = player.channels[1];
    EXPECT_EQ(ch1.note_count, 2u);
    EXPECT_EQ(ch1.lists[tune_list_notes].start, base + 40);
    // A note takes 5 bytes, three for the delta and two for its values, so two notes fill offsets
    // 40 to 49. The 4-byte program count follows and the programs start at 54. Their single event
    // takes 4 bytes, and after the next count the bends start at 62.
    EXPECT_EQ(ch1.lists[tune_list_programs].start, base + 40 + 10 + 4);
    EXPECT_EQ(ch1.lists[tune_list_programs].count, 1u);
    EXPECT_EQ(ch1.lists[tune_list_pitch_bends].start, base + 58 + 4);
    EXPECT_EQ(ch1.lists[tune_list_pitch_bends].count, 1u);
    EXPECT_EQ(ch1.lists[tune_list_controller_1 + 6].count, 3u);
    EXPECT_EQ(ch1.lists[tune_list_controller_1 + 5].count, 0u);
    EXPECT_EQ(player.channels[4].note_count, 1u);
    for (uint32_t c : {0u, 2u, 3u, 5u, 15u}) EXPECT_EQ(player.channels[c].note_count, 0u) << c;

    // The three blocks close the image, each behind its own 4-byte size field, so their places are
    // worked out backwards from the end.
    const size_t speech_at = image.size() - tune.speech.size();
    const size_t patch_at = speech_at - 4 - tune.patches.size();
    const size_t global_at = patch_at - 4 - tune.globals.size();
    EXPECT_EQ(player.global_block, base + global_at);
    EXPECT_EQ(player.patch_block, base + patch_at);
    EXPECT_EQ(player.speech_block, base + speech_at);
    EXPECT_STREQ(player.texts[0], "HELLO");
    EXPECT_STREQ(player.texts[1], "!ERER");
    EXPECT_EQ(player.texts[2], nullptr);

    // rewind: synth_init with the patch map and rate, then the globals, then the texts.
    EXPECT_EQ(fake_synth.init_calls, 1);
    EXPECT_EQ(fake_synth.patch_map, base + patch_at);
    EXPECT_EQ(fake_synth.sample_rate, 44100);
    EXPECT_EQ(fake_synth.globals, base + global_at);
    EXPECT_EQ(fake_synth.texts, player.texts);
    EXPECT_EQ(player.play_state, tune_stopped);
}

TEST_F(PlayerFixture, BlockSizeLimits) {
    struct Case {
        const char* what;
        uint32_t global_size, patch_size;
        bool accepted;
    } cases[] = {
        {"global 16,384", 16384, 0, true},      {"global 16,385", 16385, 0, false},
        {"global negative", 0x80000000u, 0, false}, {"patch 1,048,576", 22, 1048576, true},
        {"patch 1,048,577", 22, 1048577, false}, {"patch negative", 22, 0xFFFFFFF0u, false},
    };
    for (const Case& c : cases) {
        TestTune tune = notes_at({0});
        // For the limit cases the bytes are really there, so 16,385 is refused for its size and
        // not for running past the image. For the negative sizes only the field claims them, and
        // 22 real bytes are written.
        tune.globals = Bytes(c.global_size < 0x80000000u ? c.global_size : 22, 0);
        tune.global_size_field = c.global_size;
        if (c.patch_size) {
            tune.patches = make_patch_block(1);
            // The block starts with one whole patch for program 0 and is padded with zeros, so at
            // 1,048,576 bytes the content is still valid and only the size is being tested.
            tune.patches.resize(c.patch_size < 0x80000000u ? c.patch_size : 200, 0);
            tune.patch_size_field = c.patch_size;
        }
        EXPECT_EQ(open(tune), c.accepted) << c.what;
        EXPECT_EQ(player.opened, c.accepted ? 1u : 0u) << c.what;
    }
}

// The size of the speech block does not decide whether the tune opens: an absent or too large
// block still opens, with the blank text in the slots. A block of usable size without texts leaves
// null slots instead.
TEST_F(PlayerFixture, SpeechBlockSizeSelectsTheTextsOrTheBlank) {
    // 8,191 bytes: used.
    TestTune tune = notes_at({0});
    tune.speech = make_speech_block({"AH", "OO"});
    tune.speech.resize(8191, 0);
    ASSERT_TRUE(open(tune));
    EXPECT_STREQ(player.texts[0], "AH");
    EXPECT_STREQ(player.texts[1], "OO");
    EXPECT_EQ(player.texts[2], nullptr);

    // 8,192 bytes and 0 bytes: every slot is the built-in blank.
    for (uint32_t size : {8192u, 0u}) {
        tune.speech = make_speech_block({"AH"});
        tune.speech.resize(size, 0);
        ASSERT_TRUE(open(tune)) << size;
        EXPECT_EQ(player.speech_block, nullptr);
        for (int j : {0, 63, 255}) EXPECT_STREQ(player.texts[j], " ") << size << " " << j;
    }

    // T = 0: no slot is set; slots of the earlier image are not kept.
    tune.speech = make_speech_block({});
    ASSERT_TRUE(open(tune));
    for (int j : {0, 1, 255}) EXPECT_EQ(player.texts[j], nullptr) << j;
}

TEST_F(PlayerFixture, ShortGlobalBlockIsPassedZeroPadded) {
    TestTune tune = notes_at({0});
    tune.globals = {9, 8, 7};
    ASSERT_TRUE(open(tune));
    ASSERT_NE(fake_synth.globals, nullptr);
    // The elements not listed are zero. In the image the three bytes are followed by the patch
    // block's size field, so a pointer straight into the image would not pass this comparison.
    const uint8_t expected[22] = {9, 8, 7};
    EXPECT_EQ(std::memcmp(fake_synth.globals, expected, 22), 0);
}

TEST_F(PlayerFixture, MalformedImagesAreRejectedAndLeaveThePlayerClosed) {
    struct Case {
        const char* what;
        Bytes image;
    };
    std::vector<Case> cases;
    // The parts are 12 header bytes, one tempo entry of 10, channel 0's 4-byte note count and two
    // notes of 5 bytes each, ending at 36. The first three cuts stop one byte before a part is
    // complete, the fourth halfway through the program count that follows.
    const Bytes good = build_tune_image(notes_at({0, 10}, 371519));
    auto cut = [&](size_t keep) { return Bytes(good.begin(), good.begin() + static_cast<long>(keep)); };
    cases.push_back({"header cut short", cut(11)});
    cases.push_back({"tempo map cut short", cut(12 + 9)});
    cases.push_back({"note list cut short", cut(12 + 10 + 4 + 9)});
    cases.push_back({"program count missing", cut(12 + 10 + 4 + 10 + 2)});
    // This tune has no speech, so the image ends with the 4-byte speech size, and the cut leaves
    // half of it.
    cases.push_back({"speech size missing", cut(good.size() - 2)});
    {
        Bytes b = good;
        b[8] = 0xFF;  // tempo event count 255: the map runs past the end
        cases.push_back({"tempo count past end", b});
    }
    {
        TestTune t = notes_at({0});
        t.globals = Bytes(30, 0);
        // 4,000 is below the 16,384 limit, so the refusal has to come from the check against the
        // image's end. The patch size 100,000 and the speech size 100 in the next two cases are
        // likewise below their limits.
        t.global_size_field = 4000;
        cases.push_back({"global block past end", build_tune_image(t)});
    }
    {
        TestTune t = notes_at({0});
        t.patch_size_field = 100000;
        cases.push_back({"patch block past end", build_tune_image(t)});
    }
    {
        TestTune t = notes_at({0});
        t.speech = make_speech_block({"AH"});
        t.speech_size_field = 100;
        cases.push_back({"speech block past end", build_tune_image(t)});
    }
    {
        TestTune t = notes_at({0});
        t.speech = make_speech_block({"AH"});
        t.speech[0] = 1;  // count 257
        t.speech[1] = 1;
        cases.push_back({"more than 256 texts", build_tune_image(t)});
    }
    {
        TestTune t = notes_at({0});
        t.speech = make_speech_block({"AH", "EE"});
        t.speech_size_field = 10;  // the table of two offsets needs 12
        cases.push_back({"text table past speech block", build_tune_image(t)});
    }
    {
        TestTune t = notes_at({0});
        t.speech = make_speech_block({"AH"});
        t.speech[4] = 200;  // offset 200 in a 11-byte block
        cases.push_back({"text offset outside block", build_tune_image(t)});
    }
    {
        TestTune t = notes_at({0});
        t.speech = make_speech_block({"AH"});
        // The size field is not forced here, so it shrinks with the block to 10 bytes and the text
        // simply has no end inside it.
        t.speech.pop_back();  // no terminating zero
        cases.push_back({"unterminated text", build_tune_image(t)});
    }
    {
        TestTune t;
        t.channels[0].notes = {{0, 200, 100}};
        cases.push_back({"note key 200", build_tune_image(t)});
    }
    {
        TestTune t = notes_at({0});
        t.channels[0].controllers[2] = {{0, 10}, {1, 255}};  // running value goes below 0
        cases.push_back({"controller value below 0", build_tune_image(t)});
    }
    {
        TestTune t = notes_at({0});
        t.channels[0].bends = {{0, 0, 128}};
        cases.push_back({"bend byte 128", build_tune_image(t)});
    }
    {
        TestTune t = notes_at({0});
        t.channels[0].programs = {{0, 5}};
        t.patches = make_patch_block(3);
        cases.push_back({"program without table entry", build_tune_image(t)});
    }
    {
        TestTune t = notes_at({0});
        t.patches = make_patch_block(2, 4);
        t.patches.resize(t.patches.size() - 1);  // the last patch's routes run past the block
        t.channels[0].programs = {{0, 1}};
        cases.push_back({"routes past patch block", build_tune_image(t)});
    }
    {
        TestTune t = notes_at({0});
        t.patches = make_patch_block(2);
        // Byte 4 is the low byte of the second table entry. It turns the offset 101 into 240,
        // while the block is 8 + 2 * 93 = 194 bytes long.
        t.patches[4] = 0xF0;  // program 1's patch offset far outside
        t.channels[0].programs = {{0, 1}};
        cases.push_back({"patch offset past block", build_tune_image(t)});
    }
    {
        TestTune t = notes_at({0});
        t.patches = {0, 0, 0, 0};  // program 0 (every channel's start) has an entry but no patch
        cases.push_back({"program 0 without patch", build_tune_image(t)});
    }
    {
        TestTune t = notes_at({0});
        t.ticks_per_beat = 0;
        cases.push_back({"ticks per beat 0", build_tune_image(t)});
    }
    {
        TestTune t = notes_at({0});
        // 429,497 * 10,000 is 4,294,970,000, just above the 32-bit maximum of 4,294,967,295;
        // 429,496 would still fit.
        t.ticks_per_beat = 429497;  // the tick divisor would not fit 32 bits
        cases.push_back({"ticks per beat too large", build_tune_image(t)});
    }
    {
        TestTune t;
        // 257 deltas of 2^24 - 1: the writer's ticks wrap, its deltas stay right.
        for (uint32_t i = 0; i <= 257; ++i) t.channels[0].notes.push_back({i * 0xFFFFFFu, 60, 1});
        cases.push_back({"event time beyond 32 bits", build_tune_image(t)});
    }

    // The good image opens; every broken one fails and leaves the player closed, even after a good one.
    for (const Case& c : cases) {
        ASSERT_TRUE(tune_player_open(player, good.data(), static_cast<uint32_t>(good.size()), 44100));
        EXPECT_FALSE(tune_player_open(player, c.image.data(), static_cast<uint32_t>(c.image.size()), 44100)) << c.what;
        EXPECT_EQ(player.opened, 0u) << c.what;
        tune_player_play_from(player, 0);
        EXPECT_EQ(player.play_state, tune_stopped) << c.what;
        EXPECT_TRUE(all_zero(render(300))) << c.what;
    }
}

TEST_F(PlayerFixture, EventsOfChannelsWithoutNotesAreNeverReadOrSent) {
    // Channel 2 has no notes: its section is the 4-byte count alone, and the next bytes are channel 3's.
    TestTune tune;
    tune.channels[3].notes = {{0, 64, 90}};
    tune.channels[3].controllers[0] = {{0, 5}};
    image = build_tune_image(tune);
    ASSERT_TRUE(tune_player_open(player, image.data(), static_cast<uint32_t>(image.size()), 44100));
    // There is no tempo entry, so channels 0 to 2 take 4 bytes each after the header, and channel
    // 3's notes start behind its own count, at 28.
    EXPECT_EQ(player.channels[3].lists[tune_list_notes].start, image.data() + 12 + 4 * 3 + 4);
    tune_player_play_from(player, 0);
    render(10);
    ASSERT_EQ(fake_synth.batches.size(), 1u);
    EXPECT_EQ(fake_synth.batches[0].bytes, (Bytes{0xB3, 1, 5, 0x93, 64, 90}));
}

// ---- Batches --------------------------------------------------------------------------------------

TEST_F(PlayerFixture, RunningValuesWrapModulo256) {
    TestTune tune = notes_at({0});
    tune.channels[4].notes = {{0, 40, 80}};
    tune.channels[4].programs = {{0, 4}, {10, 5}, {20, 4}, {30, 5}};
    ASSERT_TRUE(open(tune));
    // Stored bytes of the program plane: 4, 1, 255, 1.
    const TuneEventList& programs = player.channels[4].lists[tune_list_programs];
    // Four 3-byte deltas come first, so the values start at 12. The player adds them up in a byte:
    // 4, then 4 + 1 = 5, then 5 + 255 = 260, which wraps to 4, then 5 again.
    EXPECT_EQ(Bytes(programs.start + 12, programs.start + 16), (Bytes{4, 1, 255, 1}));
    tune_player_play_from(player, 0);
    render(20000);
    Bytes sent;
    // Data bytes stay below 128, so 0xC4 can only be the program change status of channel 4, and
    // the byte after it is the program.
    for (const FakeBatch& b : fake_synth.batches)
        for (size_t i = 0; i + 1 < b.bytes.size(); ++i)
            if (b.bytes[i] == 0xC4) sent.push_back(b.bytes[i + 1]);
    EXPECT_EQ(sent, (Bytes{4, 5, 4, 5}));
}

TEST_F(PlayerFixture, BatchesUseRunningStatusAndOneEventPerListExceptNotes) {
    TestTune tune;
    tune.channels[0].notes = {{0, 60, 100}, {0, 64, 101}, {5, 60, 0}};
    tune.channels[0].programs = {{0, 3}};
    tune.channels[0].controllers[0] = {{0, 10}, {0, 20}};  // two controller-1 events at one tick
    tune.channels[0].controllers[6] = {{0, 127}};
    tune.channels[3].notes = {{0, 70, 90}};
    tune.channels[3].bends = {{0, 1, 2}};
    ASSERT_TRUE(open(tune));
    tune_player_play_from(player, 0);
    render(2000, 7);

    ASSERT_EQ(fake_synth.batches.size(), 3u);
    // Program, controllers 1 and 7 (one status), both notes in one batch (second without status),
    // then channel 3: a new status at the channel change even for the same message kind.
    EXPECT_EQ(fake_synth.batches[0].bytes,
              (Bytes{0xC0, 3, 0xB0, 1, 10, 7, 127, 0x90, 60, 100, 64, 101, 0xE3, 1, 2, 0x93, 70, 90}));
    // The second controller-1 event goes out in the next batch, zero samples later.
    EXPECT_EQ(fake_synth.batches[1].bytes, (Bytes{0xB0, 1, 20}));
    EXPECT_EQ(fake_synth.batches[1].at_sample, 0u);
    EXPECT_EQ(fake_synth.batches[2].bytes, (Bytes{0x90, 60, 0}));
    // One tick is 172.265625 samples. The interval is converted as a whole, 861.33 samples cut to
    // 861; five separately cut ticks would give only 860.
    EXPECT_EQ(fake_synth.batches[2].at_sample, 5 * 172u + 1);  // 5 ticks at 500,000 us per beat
}

TEST_F(PlayerFixture, NotesBeyondOneBatchGoOutInTheNextBatchWithoutOverflow) {
    TestTune tune;
    for (int i = 0; i < 2500; ++i) tune.channels[0].notes.push_back({0, static_cast<uint8_t>(i % 128), 1});
    tune.channels[0].notes.push_back({10, 1, 0});
    ASSERT_TRUE(open(tune));
    tune_player_play_from(player, 0);
    render(5000);
    size_t notes = 0;
    for (const FakeBatch& b : fake_synth.batches) {
        EXPECT_LT(b.bytes.size(), tune_batch_bytes);
        // The status byte opens the batch once and each note adds two bytes, so a batch of 2k + 1
        // bytes holds k notes. The size check above leaves room for the closing byte that the log
        // drops.
        if (b.at_sample == 0) notes += (b.bytes.size() - 1) / 2;
    }
    // At least two batches share the 2,500 notes at tick 0, and the note at tick 10 brings one
    // more.
    ASSERT_GE(fake_synth.batches.size(), 3u);
    EXPECT_EQ(notes, 2500u);
}

// ---- Timing ---------------------------------------------------------------------------------------

TEST_F(PlayerFixture, TickToSampleConversionCarriesTheRemainderAt2To32) {
    // 128 ticks per beat, 371,519 us per beat at 44,100 Hz: 163,839,879 / 1,280,000 per tick.
    ASSERT_TRUE(open(notes_at({0, 1, 101}, 371519)));
    tune_player_play_from(player, 0);
    render(20000);
    // The first interval leaves the remainder 1,279,879 and the 100-tick interval 1,267,900. Their
    // sum is above the divisor 1,280,000, yet no sample is added: the expected carry comes only
    // when the 32-bit sum of remainders wraps.
    EXPECT_EQ(batch_samples(), (std::vector<uint64_t>{0, 127, 127 + 12799}));

    // Events one tick apart: every interval is 127 samples until the remainder sum first wraps at
    // the 3,356th interval, which is 128 samples long.
    std::vector<uint32_t> ticks;
    for (uint32_t t = 0; t <= 3400; ++t) ticks.push_back(t);
    ASSERT_TRUE(open(notes_at(ticks, 371519)));
    tune_player_play_from(player, 0);
    render(3400 * 128, 4096);
    const std::vector<uint64_t> at = batch_samples();
    ASSERT_EQ(at.size(), 3401u);
    // Each interval adds 1,279,879 to the sum. After 3,355 intervals it is 4,293,994,045, still
    // below 2^32 = 4,294,967,296; the next one passes that and lengthens its interval by one
    // sample.
    for (size_t k = 1; k < at.size(); ++k) EXPECT_EQ(at[k] - at[k - 1], k == 3356 ? 128u : 127u) << "interval " << k;
}

TEST_F(PlayerFixture, EmptyTempoMapKeeps500000MicrosecondsPerBeat) {
    ASSERT_TRUE(open(notes_at({0, 128, 256})));
    // This is 44,100 * 500,000 / 100. One beat of 128 ticks then lasts half a second, the 22,050
    // samples expected below.
    EXPECT_EQ(player.tempo_scale, 44100u * 5000u);
    tune_player_play_from(player, 0);
    render(50000);
    EXPECT_EQ(batch_samples(), (std::vector<uint64_t>{0, 22050, 44100}));
}

TEST_F(PlayerFixture, TempoChangesApplyFromTheirTick) {
    TestTune tune = notes_at({0, 128, 256});
    tune.tempo = {{0, 500000}, {128, 250000}};
    ASSERT_TRUE(open(tune));
    tune_player_play_from(player, 0);
    render(50000);
    // The second beat has half the length, so it adds 11,025 samples; the first keeps its 22,050
    // because the change waits for tick 128.
    EXPECT_EQ(batch_samples(), (std::vector<uint64_t>{0, 22050, 22050 + 11025}));
}

TEST_F(PlayerFixture, EarliestEventIsPlacedAtSampleZero) {
    // The 500 ticks before the first event are not waited for, only the 128 between the two
    // events: one beat, 22,050 samples.
    ASSERT_TRUE(open(notes_at({500, 628})));
    tune_player_play_from(player, 0);
    const std::vector<float> out = render(30000, 333);
    EXPECT_EQ(batch_samples(), (std::vector<uint64_t>{0, 22050}));
    EXPECT_EQ(out[0], fake_synth_value(0));  // synthesizer output from the first sample on
}

// ---- States and seeking ---------------------------------------------------------------------------

TEST_F(PlayerFixture, RenderGivesZerosUnlessSequencingOrRunningOut) {
    EXPECT_TRUE(all_zero(render(100)));  // closed, never opened
    ASSERT_TRUE(open(notes_at({0, 10})));
    EXPECT_TRUE(all_zero(render(100)));  // opened, stopped
    // The zeros of a stopped player come from the player itself, without a call to the
    // synthesizer.
    EXPECT_EQ(fake_synth.render_calls, 0u);
    tune_player_render(player, nullptr, 100);  // ignored

    tune_player_play_from(player, 0);
    EXPECT_FALSE(all_zero(render(100)));
    tune_player_stop(player);
    EXPECT_TRUE(all_zero(render(100)));
    tune_player_play_from(player, 0);
    tune_player_close(player);
    EXPECT_EQ(player.opened, 0u);
    EXPECT_TRUE(all_zero(render(100)));
    tune_player_play_from(player, 0);  // closed: nothing happens
    EXPECT_TRUE(all_zero(render(100)));
}

TEST_F(PlayerFixture, AfterTheLastEventTheSynthesizerKeepsSounding) {
    ASSERT_TRUE(open(notes_at({0, 10})));
    tune_player_play_from(player, 0);
    render(10000);
    // The last event falls at sample 1,722, well inside the first render. The tail below continues
    // at value 10,000, so sounding on neither restarts the synthesizer nor skips samples, and no
    // batch is added.
    EXPECT_EQ(player.play_state, tune_running_out);
    const std::vector<float> tail = render(500);
    EXPECT_EQ(tail[0], fake_synth_value(10000));
    EXPECT_EQ(fake_synth.batches.size(), 2u);
}

TEST_F(PlayerFixture, PlayFromSeeksWithoutRenderingAndLandsOnTheTarget) {
    // Events 22,050 samples apart; a seek to 250 ms (11,025 samples) dispatches the first event
    // without rendering and leaves 11,025 samples to the second.
    ASSERT_TRUE(open(notes_at({0, 128, 256})));
    tune_player_play_from(player, 250);
    EXPECT_EQ(fake_synth.rendered, 0u);
    ASSERT_EQ(fake_synth.batches.size(), 1u);
    EXPECT_EQ(player.samples_to_next, 11025u);
    render(11025, 1000);
    // The second batch goes out as soon as the last of the 11,025 samples is rendered, within the
    // same call. A seek differs: it leaves an event exactly at its target for the next render.
    EXPECT_EQ(batch_samples(), (std::vector<uint64_t>{0, 11025}));

    // An event exactly at the target stays pending until the first render, before its first sample.
    tune_player_play_from(player, 500);
    EXPECT_EQ(fake_synth.batches.size(), 1u);
    render(1);
    // Both batches are logged at 0 because positions count rendered samples, and the seek rendered
    // none.
    EXPECT_EQ(batch_samples(), (std::vector<uint64_t>{0, 0}));
}

TEST_F(PlayerFixture, PlayFromTargetIsComputedIn64Bits) {
    // 100 s at 44,100 Hz is 4,410,000 samples; the 32-bit product 100,000 x 44,100 would wrap to a
    // target of 115,032 samples. 200 beats at 500,000 us are tick 25,600.
    ASSERT_TRUE(open(notes_at({0, 25600, 25728})));
    tune_player_play_from(player, 100000);
    // A wrapped target would also dispatch just the first event, so this count alone proves
    // little. The positions below decide it: the second event must come at once and the third
    // 22,050 samples later.
    EXPECT_EQ(fake_synth.batches.size(), 1u);
    render(22051, 4096);
    EXPECT_EQ(batch_samples(), (std::vector<uint64_t>{0, 0, 22050}));
}

TEST_F(PlayerFixture, PositionBeyondTheEndDispatchesEverythingAndRunsOut) {
    ASSERT_TRUE(open(notes_at({0, 128, 256})));
    tune_player_play_from(player, 60000);
    // The last event lies at one second, so a seek to 60 seconds passes all three. They are still
    // handed over, so the synthesizer has received the whole tune before it sounds on.
    EXPECT_EQ(fake_synth.batches.size(), 3u);
    EXPECT_EQ(player.play_state, tune_running_out);
    EXPECT_EQ(player.opened, 1u);
    EXPECT_FALSE(all_zero(render(100)));
}

TEST_F(PlayerFixture, PlayFromWhilePlayingRestartsCleanly) {
    TestTune tune = notes_at({0, 128, 256}, 371519);
    tune.channels[0].programs = {{0, 2}};
    ASSERT_TRUE(open(tune));
    tune_player_play_from(player, 0);
    render(40000, 512);
    // This has to be a copy, since the next play_from clears the log.
    const std::vector<FakeBatch> first = fake_synth.batches;
    ASSERT_EQ(first.size(), 3u);
    const int inits = fake_synth.init_calls;

    tune_player_play_from(player, 0);
    EXPECT_EQ(fake_synth.init_calls, inits + 1);  // the synthesizer is re-initialised
    EXPECT_TRUE(fake_synth.batches.empty());
    // The piece size differs from the first run's 512 on purpose; the batches must not depend on
    // it.
    const std::vector<float> out = render(40000, 700);
    ASSERT_EQ(fake_synth.batches.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(fake_synth.batches[i].bytes, first[i].bytes) << i;
        EXPECT_EQ(fake_synth.batches[i].at_sample, first[i].at_sample) << i;
    }
    EXPECT_EQ(out[0], fake_synth_value(0));
}

TEST_F(PlayerFixture, RenderInAnyPiecesGivesTheSameTiming) {
    TestTune tune = notes_at({0, 1, 2, 50, 51, 300, 301, 302}, 371519);
    ASSERT_TRUE(open(tune));
    tune_player_play_from(player, 0);
    render(50000, 50000);
    const std::vector<uint64_t> whole = batch_samples();
    // A single tick here is 127 samples, so pieces of 127 put an event right on a piece boundary
    // and pieces of 128 just before one. Pieces of 1 make each sample a call of its own.
    for (uint32_t piece : {1u, 7u, 127u, 128u, 1000u}) {
        tune_player_play_from(player, 0);
        render(50000, piece);
        EXPECT_EQ(batch_samples(), whole) << piece;
    }
}

}  // namespace
