// The image writer and reader: the image is exactly the planar, delta-coded layout the player reads,
// tunes survive encode -> decode, what the format cannot hold is refused with a sentence saying where,
// and the timing model matches the real player sample for sample.
#include "tune_test_support.h"

#include <memory>

#include "song/tune_timing.h"

namespace {

TuneData small_tune() {
    TuneData tune;
    tune.ticks_per_beat = 128;
    tune.tempo = {{0, 371519, 4, 4, 8}};
    PatchSet set;
    std::string error;
    EXPECT_TRUE(load_patch_directory(example("patches"), set, error)) << error;
    put_patch_set(set, tune);
    TuneChannelEvents& c = tune.channels[3];
    c.lists[tune_list_notes] = {{0, 60, 100}, {10, 64, 90}, {10, 60, 0}, {300, 64, 0}};
    c.lists[tune_list_programs] = {{0, 2}, {200, 1}, {200, 2}};
    c.lists[tune_list_pitch_bends] = {{5, 0, 64}, {6, 127, 127}};
    c.lists[tune_list_controller_1 + 6] = {{0, 100}, {50, 20}};
    tune.channels[9].lists[tune_list_notes] = {{70000, 36, 127}, {70001, 36, 0}};
    tune.speech = make_speech_block({"!aa", "iy"});
    tune.length_ticks = tune_last_tick(tune);
    return tune;
}

TEST(TuneImage, LayoutIsPlanarAndDeltaCoded) {
    TuneData tune = small_tune();
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(encode_tune_image(tune, image, error)) << error;
    auto u32 = [&](size_t at) { return image[at] | image[at + 1] << 8 | image[at + 2] << 16 | uint32_t(image[at + 3]) << 24; };
    EXPECT_EQ(u32(0), 128u);
    EXPECT_EQ(u32(4), 70001u);
    EXPECT_EQ(u32(8), 1u);
    // Tempo map: delta planes, the u32 tempo, then numerator, denominator, third byte.
    const uint8_t map[] = {0, 0, 0, 0x3F, 0xAB, 0x05, 0x00, 4, 4, 8};
    for (size_t i = 0; i < sizeof map; ++i) EXPECT_EQ(image[12 + i], map[i]) << i;
    size_t at = 22;
    for (int c = 0; c < 3; ++c, at += 4) EXPECT_EQ(u32(at), 0u) << c;  // channels 1 to 3: the count alone
    EXPECT_EQ(u32(at), 4u);
    at += 4;
    // Notes: delta low plane (0, 10, 0, 34), middle (0, 0, 0, 1), high, key (60, +4, -4, +4), velocity.
    const uint8_t notes[] = {0, 10, 0, 34, 0, 0, 0, 1, 0, 0, 0, 0, 60, 4, 252, 4, 100, 246, 166, 0};
    for (size_t i = 0; i < sizeof notes; ++i) EXPECT_EQ(image[at + i], notes[i]) << i;
    at += sizeof notes;
    EXPECT_EQ(u32(at), 3u);  // program changes 2, 1, 2: stored +2, -1 (255), +1
    const uint8_t programs[] = {0, 200, 0, 0, 0, 0, 0, 0, 0, 2, 255, 1};
    for (size_t i = 0; i < sizeof programs; ++i) EXPECT_EQ(image[at + 4 + i], programs[i]) << i;

    TuneData back;
    ASSERT_TRUE(decode_tune_image(image.data(), image.size(), back, error)) << error;
    EXPECT_EQ(back.ticks_per_beat, tune.ticks_per_beat);
    EXPECT_EQ(back.length_ticks, tune.length_ticks);
    EXPECT_EQ(back.tempo, tune.tempo);
    for (uint32_t c = 0; c < 16; ++c) EXPECT_EQ(back.channels[c], tune.channels[c]) << c;
    EXPECT_EQ(back.globals, tune.globals);
    EXPECT_EQ(back.patches, tune.patches);
    EXPECT_EQ(back.speech, tune.speech);
}

TEST(TuneImage, WhatTheFormatCannotHoldIsRefused) {
    struct Case {
        void (*change)(TuneData&);
        const char* message;
    };
    const Case cases[] = {
        {[](TuneData& t) { t.channels[5].lists[tune_list_controller_1].push_back({0, 1}); },
         "channel 6 has controller 1 but no notes: a channel without notes carries no events in a tune image"},
        {[](TuneData& t) { t.channels[3].lists[tune_list_controller_1 + 6].push_back({40, 1}); },
         "channel 4 controller 7: event 2 at tick 40 comes before the previous one at tick 50"},
        {[](TuneData& t) { t.channels[9].lists[tune_list_notes].push_back({70001 + 0x1000000, 36, 0}); },
         "channel 10 notes: the gap from tick 70001 to 16847217 is longer than 16,777,215 ticks"},
        {[](TuneData& t) { t.channels[3].lists[tune_list_notes][1].b = 128; },
         "channel 4 notes: a value above 127 at tick 10"},
        {[](TuneData& t) { t.tempo.push_back({0x1000001, 500000}); },
         "tempo map: the gap from tick 0 to 16777217 is longer than 16,777,215 ticks"},
        {[](TuneData& t) { t.ticks_per_beat = 0; }, "ticks per beat must be 1 to 429,496, not 0"},
        // One tick at 16,777,215 usec per beat and 1 tick per beat is 739,875 samples: 16,000,000 ticks overflow.
        {[](TuneData& t) {
             t.ticks_per_beat = 1;
             t.tempo = {{0, 16777215}};
             t.channels[9].lists[tune_list_notes] = {{16000000, 36, 127}};
         },
         "the gap from tick 300 to 16000000 lasts more than 4,294,967,295 samples at 44,100 Hz"},
        {[](TuneData& t) {
             for (int i = 0; i < 1400; ++i) t.channels[3].lists[tune_list_notes].push_back({300, 64, 0});
         },
         "tick 300 holds 4203 bytes of events; the player's batch holds 4,095 and the end mark"},
        // Program 3 has no patch: only the player's own check sees it.
        {[](TuneData& t) { t.channels[3].lists[tune_list_programs].push_back({250, 3}); },
         "the tune player rejects the image"},
    };
    for (const Case& c : cases) {
        TuneData tune = small_tune();
        c.change(tune);
        std::vector<uint8_t> image = {1, 2, 3};
        std::string error;
        EXPECT_FALSE(encode_tune_image(tune, image, error)) << c.message;
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(image, (std::vector<uint8_t>{1, 2, 3}));  // nothing written
    }
}

// Without names the speech block is the image's last section.
TuneData unnamed_small_tune() {
    TuneData tune = small_tune();
    tune.program_names.clear();
    return tune;
}

TEST(TuneImage, TruncatedImagesAreRefusedByTheReader) {
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(encode_tune_image(unnamed_small_tune(), image, error)) << error;
    TuneData back;
    EXPECT_FALSE(decode_tune_image(image.data(), 10, back, error));
    EXPECT_EQ(error, "the image ends inside the header (10 bytes, 12 needed)");
    EXPECT_FALSE(decode_tune_image(image.data(), 40, back, error));
    EXPECT_EQ(error, "the image ends inside channel 4's notes (40 bytes, 58 needed)");
    EXPECT_FALSE(decode_tune_image(image.data(), image.size() - 1, back, error));
    EXPECT_EQ(error, "the image ends inside the speech block (" + std::to_string(image.size() - 1) + " bytes, " +
                         std::to_string(image.size()) + " needed)");
}

// The timing model against the real player: after rendering up to one sample before an event time
// the player has not reached it, after that sample it has.
TEST(TuneTiming, EventSamplesMatchTheRealPlayer) {
    TuneData tune = small_tune();
    tune.tempo.push_back({60, 420000});  // a second tempo: the conversion carries from then on
    tune.tempo.push_back({60, 300000});  // two at one tick: the later one is in force
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(encode_tune_image(tune, image, error)) << error;
    const auto player = std::make_unique<TunePlayer>();
    tune_player_set_time_unit(*player, 1000);
    ASSERT_TRUE(tune_player_open(*player, image.data(), static_cast<uint32_t>(image.size()), 44100));
    tune_player_play_from(*player, 0);
    std::vector<float> buffer(2 * 4096);
    uint64_t rendered = 0;
    auto render_to = [&](uint64_t sample) {
        while (rendered < sample) {
            const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(4096, sample - rendered));
            tune_player_render(*player, buffer.data(), n);
            rendered += n;
        }
    };
    const std::vector<TuneTimePoint> points = tune_event_samples(tune, 44100);
    ASSERT_EQ(points.size(), 10u);  // ticks 0, 5, 6, 10, 50, 60, 200, 300, 70000, 70001
    EXPECT_EQ(points[0].sample, 0u);
    render_to(1);  // the tick-0 batch goes out before the first sample
    for (size_t i = 1; i < points.size(); ++i) {
        ASSERT_GT(points[i].sample, rendered) << i;
        render_to(points[i].sample - 1);
        EXPECT_LT(player->current_tick, points[i].tick) << i;
        render_to(points[i].sample);
        EXPECT_EQ(player->current_tick, points[i].tick) << i;
    }
    tune_player_close(*player);
}

}  // namespace

namespace {

TEST(TuneImage, EveryTruncationIsRefusedByTheReaderAndThePlayer) {
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(encode_tune_image(unnamed_small_tune(), image, error)) << error;
    for (size_t size = 0; size < image.size(); ++size) {
        const std::vector<uint8_t> cut(image.begin(), image.begin() + static_cast<long>(size));
        TuneData tune;
        EXPECT_FALSE(decode_tune_image(cut.data(), cut.size(), tune, error)) << size;
        EXPECT_EQ(error.rfind("the image ends inside ", 0), 0u) << size << ": " << error;
        EXPECT_FALSE(tune_player_accepts(cut, error)) << size;
    }
}

}  // namespace

namespace {

// Names ride after the speech block: the tools read them back, and the player, which walks the image
// by its counts, plays the named image exactly as the one without names.
TEST(TuneImage, NamesSurviveWithoutChangingWhatThePlayerPlays) {
    const TuneData named = small_tune();
    ASSERT_EQ(named.program_names, (std::vector<std::string>{"kick", "bass", "lead"}));
    std::vector<uint8_t> with, without;
    std::string error;
    ASSERT_TRUE(encode_tune_image(named, with, error)) << error;
    ASSERT_TRUE(encode_tune_image(unnamed_small_tune(), without, error)) << error;
    ASSERT_GT(with.size(), without.size());
    EXPECT_TRUE(std::equal(without.begin(), without.end(), with.begin()));  // the same bytes, then the names
    TuneData back;
    ASSERT_TRUE(decode_tune_image(with.data(), with.size(), back, error)) << error;
    EXPECT_EQ(back.program_names, named.program_names);

    std::vector<float> a(2 * 8192), b(2 * 8192);
    for (auto* pair : {&with, &without}) {
        const auto player = std::make_unique<TunePlayer>();
        tune_player_set_time_unit(*player, 1000);
        ASSERT_TRUE(tune_player_open(*player, pair->data(), static_cast<uint32_t>(pair->size()), 44100));
        tune_player_play_from(*player, 0);
        tune_player_render(*player, (pair == &with ? a : b).data(), 8192);
        tune_player_close(*player);
    }
    EXPECT_EQ(a, b);
    // A damaged names section (its length running past the image) is no names, never a failure.
    with[without.size() + 7] = 0x7F;
    ASSERT_TRUE(decode_tune_image(with.data(), with.size(), back, error)) << error;
    EXPECT_TRUE(back.program_names.empty());
}

// The reader and the player take the same ticks per beat, so `dump` never sees one the player
// refuses (0 used to reach a division by zero in its timing columns).
TEST(TuneImage, ReaderAndPlayerAgreeOnTicksPerBeat) {
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(encode_tune_image(small_tune(), image, error)) << error;
    for (const uint32_t ticks : {0u, 1u, 429496u, 429497u, 0xFFFFFFFFu}) {
        for (int i = 0; i < 4; ++i) image[i] = static_cast<uint8_t>(ticks >> (8 * i));
        TuneData tune;
        const bool decoded = decode_tune_image(image.data(), image.size(), tune, error);
        EXPECT_EQ(decoded, tune_player_accepts(image, error)) << ticks;
        EXPECT_EQ(decoded, ticks >= 1 && ticks <= 429496) << ticks;
        if (!decoded) {
            decode_tune_image(image.data(), image.size(), tune, error);
            EXPECT_EQ(error, "ticks per beat must be 1 to 429,496, not " + std::to_string(ticks));
        }
    }
}

}  // namespace
