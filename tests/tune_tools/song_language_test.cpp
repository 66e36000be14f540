// What the song language gained: comments only at a line start or after a blank, '=' with or without
// blanks, `end` as the length, swing and gain per placement, tempo changes at any tick, time
// signatures that change, and a channel without notes as a warning instead of a refusal.
#include "tune_test_support.h"

#include "song/midi_file.h"
#include "song/tune_bars.h"

namespace {

constexpr uint32_t row = 36, bar = 576;  // ticks at 144 per beat and 4 rows per beat

using Events = std::vector<TuneEvent>;

SongBuild compile(const std::string& body) {
    SongBuild build;
    std::string error;
    EXPECT_TRUE(compile_song_text("patches patches\n" + body, example("t.song"), build, error)) << error << "\n" << body;
    return build;
}

std::string refusal(const std::string& body) {
    SongBuild build;
    std::string error;
    EXPECT_FALSE(compile_song_text("patches patches\n" + body, example("t.song"), build, error)) << body;
    const std::string prefix = example("t.song") + ":";
    return error.rfind(prefix, 0) == 0 ? error.substr(prefix.size()) : error;
}

TEST(SongLanguage, SharpsAreNotesAndCommentsStartAtALineStartOrAfterABlank) {
    const std::string error = refusal("pattern p channel 1\n0 C#4:90#x\nbar 0: p\n");
    EXPECT_EQ(error, "3: expected a velocity (1 to 127) after ':', found 'C#4:90#x'");
    const SongBuild sharp = compile("# a comment line\npattern p channel 1   # after a blank\n0 C#4/1\t# the note is C#4\n2 Eb4/1\nbar 0: p\n");
    EXPECT_EQ(sharp.tune.channels[0].lists[tune_list_notes],
              (Events{{0, 61, 100}, {row, 61, 0}, {2 * row, 63, 100}, {3 * row, 63, 0}}));
}

TEST(SongLanguage, AssignmentsTakeBlanksOrNone) {
    const std::string forms[] = {"program=bass cc7=100 cc1=5", "program = bass cc7 =100 cc1= 5",
                                 "program =bass cc7= 100 cc1 = 5"};
    const SongBuild first = compile("channel 2 " + forms[0] + "\npattern p channel 2\n0 A1/1\nbar 0: p\n");
    for (const std::string& form : forms) {
        const SongBuild b = compile("channel 2 " + form + "\npattern p channel 2\n0 A1/1\nbar 0: p\n");
        for (uint32_t c = 0; c < 16; ++c) EXPECT_EQ(b.tune.channels[c], first.tune.channels[c]) << form;
    }
    EXPECT_EQ(first.tune.channels[1].lists[tune_list_programs], (Events{{0, 1}}));
    EXPECT_EQ(first.tune.channels[1].lists[tune_list_controller_1], (Events{{0, 5}}));
}

// `end 4` makes the song four bars long though its last note ends earlier; the MIDI file ends there.
TEST(SongLanguage, EndSetsTheLength) {
    const SongBuild b = compile("pattern p channel 1\n0 C4/2\nbar 0: p\nend 4\n");
    EXPECT_EQ(b.tune.length_ticks, 4 * bar);
    EXPECT_EQ(tune_last_tick(b.tune), 2 * row);
    std::vector<uint8_t> midi;
    std::string error;
    ASSERT_TRUE(tune_to_midi(b.tune, 1, midi, error)) << error;
    TuneData back;
    std::vector<std::string> warnings;
    ASSERT_TRUE(midi_to_tune(midi, back, warnings, error)) << error;
    EXPECT_EQ(back.length_ticks, 4 * bar);
    EXPECT_EQ(refusal("pattern p channel 1\n0 C4\nbar 0: p\nend 0\n"), "5: expected the bar the song ends at (1 to 1000000), found '0'");
}

TEST(SongLanguage, SwingAndGainChangeOnePlacement) {
    const std::string pattern = "pattern h channel 1\n0 C4/1\n1 C4/1\n2 C4/1\n3 C4:127/1\npattern k channel 2\n0 C2/1\n1 C2/1\n";
    // 60% swing: the first 16th of each pair takes 60% of the pair, so rows 1 and 3 come 7 ticks late
    // (2 x 36 x 0.6 = 43.2); notes keep their end on the swung grid. Only the placement it follows.
    const SongBuild b = compile(pattern + "bar 0: h swing=60% gain=-6dB k\n");
    EXPECT_EQ(b.tune.channels[0].lists[tune_list_notes],
              (Events{{0, 60, 50}, {43, 60, 0}, {43, 60, 50}, {72, 60, 0}, {72, 60, 50}, {115, 60, 0},
                      {115, 60, 64}, {144, 60, 0}}));
    EXPECT_EQ(b.tune.channels[1].lists[tune_list_notes], (Events{{0, 36, 100}, {row, 36, 0}, {row, 36, 100}, {2 * row, 36, 0}}));
    // Swing of 8th notes moves the second 8th of each beat.
    const SongBuild eighths = compile("pattern e channel 1\n0 C4/1\n2 C4/1\nbar 0: e swing=75%/8\n");
    EXPECT_EQ(eighths.tune.channels[0].lists[tune_list_notes][2], (TuneEvent{108, 60, 100}));
    const std::pair<const char*, const char*> bad[] = {
        {"bar 0: h swing=90%\n", "expected a swing such as swing=58% or swing=62%/8 (50% to 75%, pairs of 16th or 8th notes), found 'swing=90%'"},
        {"bar 0: h swing=60\n", "expected a swing such as swing=58% or swing=62%/8 (50% to 75%, pairs of 16th or 8th notes), found 'swing=60'"},
        {"bar 0: h gain=-3\n", "expected a gain such as gain=-3dB (-40dB to +12dB), found 'gain=-3'"},
        {"bar 0: swing=60% h\n", "expected the name of a pattern, found 'swing=60%'"},
    };
    for (const auto& [line, message] : bad) EXPECT_EQ(refusal(pattern + line), "10: " + std::string(message)) << line;
}

TEST(SongLanguage, TempoChangesAtAnyTick) {
    const SongBuild b = compile("pattern p channel 1\n0 C4\nbar 0-3: p\ntempo 100 at 1:2\ntempo 90 at 2:3:7\ntempo 80 at 3\n");
    EXPECT_EQ(b.tune.tempo, (std::vector<TuneTempoEvent>{{0, 480000, 4, 4, 8},
                                                          {bar + 2 * 144, 600000, 4, 4, 8},
                                                          {2 * bar + 3 * 144 + 7, 666667, 4, 4, 8},
                                                          {3 * bar, 750000, 4, 4, 8}}));
    EXPECT_EQ(refusal("tempo 100 at 1:4\n"), "2: expected a beat of bar 1 (0 to 3 in 4/4), found '1:4'");
    EXPECT_EQ(refusal("tempo 100 at 1:0:144\n"), "2: expected a tick of the beat (0 to 143), found '1:0:144'");
}

// Both spellings of a tempo take the same range: 4 to 1,000 beats per minute, 15,000,000 to 60,000
// microseconds per beat.
TEST(SongLanguage, BothTempoSpellingsTakeOneRange) {
    const std::string what =
        "expected a tempo of 4 to 1000 beats per minute (such as 125 or 132.5) or 60000us to 15000000us per beat "
        "(480000us), found ";
    for (const char* tempo : {"1us", "59999us", "15000001us", "16777215us", "1001", "100000", "3.9"})
        EXPECT_EQ(refusal("tempo " + std::string(tempo) + "\n"), "2: " + what + "'" + tempo + "'") << tempo;
    const std::pair<const char*, uint32_t> accepted[] = {
        {"60000us", 60000}, {"1000", 60000}, {"15000000us", 15000000}, {"4", 15000000}};
    for (const auto& [tempo, usec] : accepted) {
        const SongBuild b = compile(std::string("tempo ") + tempo + "\npattern p channel 1\n0 C4\nbar 0: p\n");
        ASSERT_FALSE(b.tune.tempo.empty()) << tempo;
        EXPECT_EQ(b.tune.tempo[0].usec_per_beat, usec) << tempo;
    }
}

// 4/4 for bars 0 and 1, 3/4 from bar 2, 6/8 from bar 4: bars start where the signatures say, the
// tempo map carries each signature from its bar, and dump's bar numbers follow them.
TEST(SongLanguage, TimeSignaturesChangeAtBars) {
    const SongBuild b = compile(
        "time_signature 3/4 at 2\ntime_signature 6/8 at 4\n"
        "pattern p channel 1\n0 C4/1\nbar 0-5: p\n");
    const uint32_t bar2 = 2 * bar, bar3 = bar2 + 432, bar4 = bar3 + 432, bar5 = bar4 + 432;
    std::vector<uint32_t> onsets;
    for (const TuneEvent& e : b.tune.channels[0].lists[tune_list_notes])
        if (e.b) onsets.push_back(e.tick);
    EXPECT_EQ(onsets, (std::vector<uint32_t>{0, bar, bar2, bar3, bar4, bar5}));
    EXPECT_EQ(b.tune.tempo, (std::vector<TuneTempoEvent>{{0, 480000, 4, 4, 8}, {bar2, 480000, 3, 4, 8}, {bar4, 480000, 6, 8, 8}}));
    for (const auto& [tick, expected] : std::vector<std::pair<uint32_t, double>>{
             {bar, 1.0}, {bar2 + 216, 2.5}, {bar4, 4.0}, {bar5 + 108, 5.25}})
        EXPECT_DOUBLE_EQ(tune_bar_of_tick(b.tune, tick).fraction, expected) << tick;
    EXPECT_EQ(tune_bar_start(b.tune, 5), bar5);
    EXPECT_EQ(refusal("rows_per_beat 4\ntime_signature 5/32 at 2\n"),
              "3: expected rows per beat that divide the 144 ticks of a beat into whole rows and a bar into whole "
              "rows (the bars of 5/32 from bar 2)");
}

// An image may state its tempo at tick 0 before its time signature there (as MIDI files are often
// written): the signature of the last entry at a tick holds, from the first bar.
TEST(SongLanguage, BarsOfImagesWithASignatureAfterTheTempoAtTickZero) {
    TuneData tune;
    tune.ticks_per_beat = 96;
    tune.tempo = {{0, 500000, 4, 4, 8}, {0, 500000, 3, 4, 8}};
    EXPECT_DOUBLE_EQ(tune_bar_of_tick(tune, 3 * 288).fraction, 3.0);
    tune.tempo = {{0, 500000, 7, 8, 8}};
    EXPECT_EQ(tune_bar_of_tick(tune, 2 * 336 + 48).bar, 2u);
    EXPECT_EQ(tune_bar_of_tick(tune, 2 * 336 + 48).beat, 1u);
}

// Commenting out a part's placements leaves its channel line behind: the song builds, says so, and
// the channel carries nothing.
TEST(SongLanguage, AChannelWithoutNotesIsAWarning) {
    const SongBuild b = compile("channel 5 cc7=100\npattern p channel 1\n0 C4\n#bar 0: q\nbar 0: p\n");
    EXPECT_TRUE(b.tune.channels[4].empty());
    ASSERT_EQ(b.warnings.size(), 1u);
    EXPECT_EQ(b.warnings[0], example("t.song") + ":2: channel 5 gets events here but plays no notes anywhere: they are "
                             "left out (a tune image keeps no events of a channel without notes)");
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_TRUE(encode_tune_image(b.tune, image, error)) << error;
}

}  // namespace
