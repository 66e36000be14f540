// The shipped tune against the screens' grid: bars of 1.92 s (576 ticks of 147 samples), the rows of
// 30 ms on which the sync rules fire, programs that have patches, data bytes a MIDI message can
// carry, and an end before the production loops at 241.92 s.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "music/builtin_tune.h"
#include "music/tune_player.h"
#include "song/patch_text.h"
#include "song/song_text.h"
#include "song/tune_data.h"
#include "song/tune_image.h"

namespace {

constexpr uint32_t bar_count = 126;
constexpr uint32_t bar_ticks = 576;     // 4 beats of 144 ticks
constexpr uint32_t row_ticks = 9;       // 64 rows to the bar
constexpr uint64_t bar_samples = 84672; // 1.92 s at 44,100 Hz
constexpr uint32_t frame = 128;         // the synthesizer applies events at its next frame start

// Channels of the song (index = channel number - 1).
constexpr uint32_t snare_channel = 1, crash_channel = 3, stab_channel = 10, pulse_channel = 11, voice_channel = 15;

const TuneData& shipped() {
    static const TuneData tune = [] {
        TuneData t;
        std::string error;
        EXPECT_TRUE(decode_tune_image(builtin_tune, builtin_tune_size, t, error)) << error;
        return t;
    }();
    return tune;
}

// Ticks of the note-ons (velocity above 0) of a channel.
std::set<uint32_t> note_on_ticks(uint32_t channel) {
    std::set<uint32_t> ticks;
    for (const TuneEvent& e : shipped().channels[channel].lists[tune_list_notes])
        if (e.b > 0) ticks.insert(e.tick);
    return ticks;
}

uint32_t at(uint32_t bar, uint32_t row) { return bar * bar_ticks + row * row_ticks; }

TunePlayer& opened_player() {
    static std::unique_ptr<TunePlayer> player = [] {
        auto p = std::make_unique<TunePlayer>();
        tune_player_set_time_unit(*p, 1000);
        return p;
    }();
    EXPECT_TRUE(tune_player_open(*player, builtin_tune, builtin_tune_size, 44100));
    return *player;
}

TEST(SoundtrackTune, TimeBaseIsTheScreensGrid) {
    const TuneData& tune = shipped();
    EXPECT_EQ(tune.ticks_per_beat, 144u);
    ASSERT_EQ(tune.tempo.size(), 1u) << "a tempo change would move the bars off the screens' grid";
    EXPECT_EQ(tune.tempo[0].tick, 0u);
    EXPECT_EQ(tune.tempo[0].usec_per_beat, 480000u);
    EXPECT_EQ(tune.tempo[0].numerator, 4);
    EXPECT_EQ(tune.tempo[0].denominator, 4);
}

// The real player seeks to each bar's time n x 1.92 s; the next event it holds must be the bar's
// first tick, due within one synthesizer frame. Every bar begins with an event, so every bar is
// checked.
TEST(SoundtrackTune, EveryBarStartsWithinOneFrameOfItsScreenTime) {
    TunePlayer& player = opened_player();
    for (uint32_t bar = 0; bar < bar_count; ++bar) {
        tune_player_play_from(player, bar * 1920);
        ASSERT_EQ(player.play_state, tune_sequencing) << "bar " << bar;
        ASSERT_EQ(player.next_tick, bar * bar_ticks) << "bar " << bar << " has no event on its first tick";
        EXPECT_LT(player.samples_to_next, frame) << "bar " << bar << " starts " << player.samples_to_next
                                                 << " samples after " << bar * bar_samples;
    }
    tune_player_close(player);
}

TEST(SoundtrackTune, EventsEndBeforeTheProductionLoops) {
    EXPECT_EQ(shipped().length_ticks, bar_count * bar_ticks);  // `end 126` is the song's length
    TunePlayer& player = opened_player();
    tune_player_play_from(player, 241920);  // 126 bars
    EXPECT_EQ(player.play_state, tune_running_out) << "events still pending at 241.92 s";
    tune_player_close(player);

    // Every note is released before the end: nothing rings into the restart.
    for (uint32_t c = 0; c < tune_channel_count; ++c) {
        int held[128] = {};
        for (const TuneEvent& e : shipped().channels[c].lists[tune_list_notes]) held[e.a] += e.b > 0 ? 1 : -1;
        for (int k = 0; k < 128; ++k) EXPECT_LE(held[k], 0) << "channel " << c + 1 << " key " << k << " is never released";
    }
}

TEST(SoundtrackTune, EveryRunningValueIsADataByte) {
    const TuneData& tune = shipped();
    for (uint32_t c = 0; c < tune_channel_count; ++c)
        for (uint32_t l = 0; l < tune_list_count; ++l)
            for (const TuneEvent& e : tune.channels[c].lists[l]) {
                EXPECT_LE(e.a, 127) << "channel " << c + 1 << " " << tune_list_name(l) << " at tick " << e.tick;
                if (tune_list_values(l) == 2) {
                    EXPECT_LE(e.b, 127) << "channel " << c + 1 << " at tick " << e.tick;
                }
            }
}

// Every program the song selects (and program 0, where every channel starts) has its own patch file,
// and the image carries exactly that patch.
TEST(SoundtrackTune, EverySelectedProgramHasItsPatch) {
    PatchSet set;
    std::string error;
    ASSERT_TRUE(load_patch_directory(DRIFTWANE_SOURCE_DIR "/assets/tune/patches", set, error)) << error;
    const TuneData& tune = shipped();
    std::set<uint32_t> selected = {0};
    for (const auto& channel : tune.channels)
        for (const TuneEvent& e : channel.lists[tune_list_programs]) selected.insert(e.a);
    for (uint32_t p : selected) {
        ASSERT_LT(p, set.present.size()) << "program " << p;
        EXPECT_TRUE(set.present[p]) << "program " << p << " is selected but has no patch file";
        PatchData in_image;
        ASSERT_TRUE(patch_from_block(tune.patches.data(), tune.patches.size(), p, in_image)) << "program " << p;
        EXPECT_EQ(in_image, set.programs[p]) << "program " << p << " (" << set.names[p] << ")";
    }
}

// Where the pictures react, the music does: the emblem's pulses row by row, the backbeat of the
// beat envelope, the title screens' hits and fill, and the voice at the cut to the skull.
TEST(SoundtrackTune, SyncPointsOfTheScreens) {
    // The emblem (orders 3-26): one pulse note on each row the director pulses on.
    struct Step {
        uint32_t first, last, every;
    };
    const Step steps[] = {{3, 6, 32},  {7, 10, 16}, {11, 12, 11}, {13, 14, 8}, {15, 16, 5},
                          {17, 18, 4}, {19, 20, 3}, {21, 22, 2},  {23, 26, 1}};
    std::set<uint32_t> pulses;
    for (const Step& s : steps)
        for (uint32_t order = s.first; order <= s.last; ++order)
            for (uint32_t row = 0; row < (order == 26 ? 56u : 64u); row += s.every) pulses.insert(at(order, row));
    EXPECT_EQ(note_on_ticks(pulse_channel), pulses);

    // The beat envelope fires on rows 16 and 48 in effects 7, 12 (bars 27-34), 2, 3 (35-50), 4, 15,
    // 6 and 20 (69-92): the snare is there.
    const std::set<uint32_t> snare = note_on_ticks(snare_channel);
    for (uint32_t bar = 27; bar <= 92; ++bar) {
        if (bar > 50 && bar < 69) continue;
        EXPECT_TRUE(snare.count(at(bar, 16)) && snare.count(at(bar, 48))) << "backbeat missing in bar " << bar;
    }
    // Title and release: a stab and a crash on row 56 of bars 27-33 (not 34); the fill of bar 30.
    const std::set<uint32_t> stabs = note_on_ticks(stab_channel), crashes = note_on_ticks(crash_channel);
    for (uint32_t bar = 27; bar <= 34; ++bar) {
        const bool hit = bar != 34;
        EXPECT_EQ(stabs.count(at(bar, 56)) > 0, hit) << "bar " << bar;
        EXPECT_EQ(crashes.count(at(bar, 56)) > 0, hit) << "bar " << bar;
    }
    for (uint32_t row : {58u, 60u, 62u}) EXPECT_TRUE(snare.count(at(30, row))) << "fill row " << row;

    // Order 26, row 56: the voice's first note releases speech text 0, which waits for it.
    const std::set<uint32_t> voice = note_on_ticks(voice_channel);
    ASSERT_FALSE(voice.empty());
    EXPECT_EQ(*voice.begin(), at(26, 56));
    std::vector<std::string> texts;
    ASSERT_TRUE(read_speech_block(shipped().speech, texts));
    ASSERT_FALSE(texts.empty());
    // "we are back", waiting for that note; blanks are short pauses and counts stretch a phoneme
    std::string words = texts[0];
    std::erase_if(words, [](char c) { return c == ' ' || (c >= '0' && c <= '9'); });
    EXPECT_EQ(words.rfind("!wiyaarb", 0), 0u) << texts[0];
}

}  // namespace
