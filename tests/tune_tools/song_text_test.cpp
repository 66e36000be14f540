// The song text: the demo song compiles to the events its rows say, bars fall on the player's sample
// grid, and every malformed line is refused with file:line and what was expected.
#include "tune_test_support.h"

#include "song/tune_timing.h"

namespace {

// Song text held in strings, and the demo song, are compiled into TuneData, whose per-channel
// event lists are then compared entry by entry with ticks worked out from row and bar. An entry
// holds a tick and one or two data values; in a note list these are key and velocity, and velocity
// 0 is the note-off. Broken songs and patch directories are checked the other way round, by the
// exact error string that comes back. The path passed to compile_song_text begins its messages and
// is also the place from which the patches directory is found. The tests share these constants but
// no mutable state, so they can run in any order.
constexpr uint32_t row = 36, bar = 576;  // ticks at 144 per beat and 4 rows per beat

using Events = std::vector<TuneEvent>;

// The expected numbers restate the demo song's own rows, so an edit to that song has to be carried
// over here by hand.
TEST(SongText, DemoSongCompilesToTheEventsOfItsRows) {
    const TuneData tune = compile_example_song();
    // The constants row and bar assume 144 ticks per beat (144 / 4 = 36, 4 x 144 = 576). With
    // another resolution the ticks below would mean nothing, so the test stops here.
    ASSERT_EQ(tune.ticks_per_beat, 144u);
    ASSERT_EQ(tune.tempo.size(), 2u);
    EXPECT_EQ(tune.tempo[0], (TuneTempoEvent{0, 480000, 4, 4, 8}));
    EXPECT_EQ(tune.tempo[1], (TuneTempoEvent{3 * bar, 500000, 4, 4, 8}));  // "tempo 120 at 3"
    EXPECT_EQ(tune.length_ticks, 4 * bar);                                 // "end 4": held notes end there

    // Channels are indexed from 0 while the song text counts from 1: index 9 is channel 10.
    const TuneChannelEvents& kick = tune.channels[9];
    // events_between includes both ends of its range, which is why the note-off at exactly 2 * row
    // is in the result.
    EXPECT_EQ(events_between(kick.lists[tune_list_notes], 0, 2 * row),
              (Events{{0, 36, 127}, {2 * row, 36, 0}}));
    // Row 12's note (two rows long) ends where row 14's starts: the off goes first.
    EXPECT_EQ(events_between(kick.lists[tune_list_notes], 14 * row, 15 * row),
              (Events{{14 * row, 36, 0}, {14 * row, 36, 70}, {15 * row, 36, 0}}));
    // Four bars of five notes, each with an on and an off, make 40 entries.
    EXPECT_EQ(kick.lists[tune_list_notes].size(), 4u * 5 * 2);
    EXPECT_EQ(kick.lists[tune_list_programs], (Events{{0, 0}}));
    // The lists of cc1 to cc7 lie one after another, so an offset of 6 from the first reaches cc7.
    EXPECT_EQ(kick.lists[tune_list_controller_1 + 6], (Events{{0, 72}}));

    const TuneChannelEvents& bass = tune.channels[1];
    // The channel line's cc1=0, then the ramp 0..90 over the 16 rows at bars 0, 1 and 3 (one value per
    // row, 90 on row 15) and 90..20 over 8 rows at bar 2.
    const Events& cc1 = bass.lists[tune_list_controller_1];
    // That is 57 entries. The size is asserted because the fixed indices below would otherwise
    // read past the end of a shorter list.
    ASSERT_EQ(cc1.size(), 1u + 3 * 16 + 8);
    EXPECT_EQ(cc1[0], (TuneEvent{0, 0}));
    // The channel line and the ramp's first row both give 0 at tick 0, and both entries stay.
    // Merging equal values would shift the indices that follow, where entry n + 1 belongs to row
    // n.
    EXPECT_EQ(cc1[1], (TuneEvent{0, 0}));
    EXPECT_EQ(cc1[2], (TuneEvent{row, 6}));
    EXPECT_EQ(cc1[9], (TuneEvent{8 * row, 48}));  // 90 x 8 / 15 = 48
    EXPECT_EQ(cc1[16], (TuneEvent{15 * row, 90}));
    // The falling ramp loses 70 over 7 steps, 10 per row, and so arrives at 20 on its eighth row,
    // row 7.
    EXPECT_EQ(events_between(cc1, 2 * bar, 2 * bar + 7 * row).back(), (TuneEvent{2 * bar + 7 * row, 20}));
    EXPECT_EQ(bass.lists[tune_list_programs],
              (Events{{0, 1}, {2 * bar + 8 * row, 2}, {2 * bar + 14 * row, 1}}));
    // "12 off" releases the held C2 of row 8; E1 of row 14 is held to the end of the song.
    EXPECT_EQ(events_between(bass.lists[tune_list_notes], 2 * bar + 8 * row, 3 * bar - 1),
              (Events{{2 * bar + 8 * row, 36, 96}, {2 * bar + 12 * row, 36, 0}, {2 * bar + 14 * row, 28, 96}}));
    // The off that ends E1 falls at the song's length, 4 x 576 = 2304, and not at the end of the
    // bar it was written in.
    EXPECT_EQ(bass.lists[tune_list_notes].back(), (TuneEvent{4 * bar, 28, 0}));

    const TuneChannelEvents& lead = tune.channels[0];
    // The two-bar melody is placed at bars 0 and 2 by "bar 0-3".
    EXPECT_EQ(events_between(lead.lists[tune_list_notes], 0, 4 * row),
              (Events{{0, 69, 110}, {4 * row, 69, 0}, {4 * row, 72, 90}}));
    EXPECT_EQ(events_between(lead.lists[tune_list_notes], 24 * row, 32 * row),
              (Events{{24 * row, 72, 0}, {24 * row, 71, 90}, {32 * row, 71, 0}, {32 * row, 69, 110}}));
    // A bend is stored as its low 7 bits, then its high 7 bits. The centre 8192 is 64 x 128 + 0,
    // giving {0, 64}; 9000 is 70 x 128 + 40, giving {40, 70}.
    EXPECT_EQ(events_between(lead.lists[tune_list_pitch_bends], 0, 2 * bar - 1),
              (Events{{16 * row, 0, 64}, {20 * row, 9000 & 127, 9000 >> 7}, {24 * row, 0, 64}}));

    std::vector<std::string> texts;
    ASSERT_TRUE(read_speech_block(tune.speech, texts));
    EXPECT_EQ(texts, (std::vector<std::string>{"!wiyaarb3aek"}));
    EXPECT_FALSE(tune.channels[15].lists[tune_list_notes].empty());
    // Indices 0, 1, 9 and 15 carry the demo's parts; the other twelve must hold nothing at all.
    for (int c : {2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14}) EXPECT_TRUE(tune.channels[c].empty()) << c;
}

// 144 ticks per beat at 125 beats per minute is 147 samples per tick: bar n at n x 84,672 samples.
TEST(SongText, BarsFallOnTheSampleGridOfThePlayer) {
    const TuneData tune = compile_example_song();
    // With a whole number of samples per tick nothing is rounded, so equality can be exact: 576 x
    // 147 = 84,672. Bar 3 still belongs to this loop, since the new tempo affects only the ticks
    // after its start.
    for (uint32_t n = 0; n <= 3; ++n) EXPECT_EQ(tune_sample_of_tick(tune, n * bar, 44100), n * 84672ull) << n;
    // From bar 3 on, 120 beats per minute: 153.125 samples per tick, and the player's conversion drops
    // the fractions of each interval (they carry only at 2^32), so the end comes a few samples before
    // the exact 3 x 84,672 + 88,200.
    const uint64_t end = tune_sample_of_tick(tune, 4 * bar, 44100);
    // The exact end would be sample 342,216. Together the two bounds accept a result that is 1 to
    // 63 samples short of it.
    EXPECT_LT(end, 3 * 84672ull + 88200);
    EXPECT_GT(end, 3 * 84672ull + 88200 - 64);
}

struct Rejection {
    const char* text;
    int line;            // 0: the message names the file only
    const char* message;
};

TEST(SongText, MalformedSongsAreRefusedWithFileLineAndWhatWasExpected) {
    const std::string head = "patches patches\n";  // line 1 of every case
    // The line reported is where the fault shows. G9 is key 127, so p+1 fails at the placement,
    // and the row is named inside the message. With bars of 1,600,000 ticks, bar 999999 fails at
    // its placement; bar 2600 still fits at 4,160,000,000, but a note of 65536 rows from there
    // does not, so the note's row is named. An end line is judged against the whole song: q,
    // written after it, reaches 2 x 576 = 1152.
    const Rejection cases[] = {
        {"tempi 120\n", 2,
         "expected a keyword (ticks_per_beat, tempo, time_signature, rows_per_beat, patches, speech, channel, pattern, "
         "bar, end), found 'tempi'"},
        {"0 C4\n", 2, "expected a keyword (a row needs a 'pattern' line before it), found '0'"},
        {"ticks_per_beat 144\nticks_per_beat 96\n", 3, "ticks_per_beat is set twice (first on line 2)"},
        {"ticks_per_beat 0\n", 2, "expected ticks per beat (1 to 429496), found '0'"},
        {"tempo fast\n", 2,
         "expected a tempo of 4 to 1000 beats per minute (such as 125 or 132.5) or 60000us to 15000000us per beat (480000us), found 'fast'"},
        {"time_signature 4/3\n", 2,
         "expected a time signature such as 4/4 (denominator 1, 2, 4, 8, 16 or 32), found '4/3'"},
        {"rows_per_beat 5\n", 2,
         "expected rows per beat that divide the 144 ticks of a beat into whole rows and a bar into whole rows"},
        {"pattern p channel 17\n", 2, "expected a channel (1 to 16), found '17'"},
        {"pattern p chan 1\n", 2, "expected 'channel', found 'chan'"},
        {"pattern p channel 1 bars\n", 2, "expected a length in bars (1 to 100000), found the end of the line"},
        {"pattern p channel 1\n0 C4\npattern p channel 2\n", 4, "pattern p is defined twice (first on line 2)"},
        {"pattern p channel 1\n16 C4\n", 3, "expected a row of pattern p (0 to 15), found '16'"},
        {"pattern p channel 1\n0\n", 3,
         "expected a note (C4, C#4:100, Db4:90/2), off, off:KEY, cc1=V to cc7=V, cc1=A..B/ROWS, bend=V or "
         "program=NAME, found the end of the line"},
        {"pattern p channel 1\n0 H4\n", 3,
         "expected a note (C4, C#4:100, Db4:90/2), off, off:KEY, cc1=V to cc7=V, cc1=A..B/ROWS, bend=V or "
         "program=NAME, found 'H4'"},
        {"pattern p channel 1\n0 C4:0\n", 3, "expected a velocity (1 to 127) after ':', found 'C4:0'"},
        {"pattern p channel 1\n0 C4/0\n", 3, "expected a length in rows (1 to 65536) after '/', found 'C4/0'"},
        {"pattern p channel 1\n0 off:X\n", 3, "expected a note name after 'off:' (such as off:C4), found 'off:X'"},
        {"pattern p channel 1\n0 cc8=1\n", 3,
         "expected a note (C4, C#4:100, Db4:90/2), off, off:KEY, cc1=V to cc7=V, cc1=A..B/ROWS, bend=V or "
         "program=NAME, found 'cc8=1'"},
        {"pattern p channel 1\n0 cc1=128\n", 3, "expected a controller value (0 to 127), found 'cc1=128'"},
        {"pattern p channel 1\n0 cc1=0..128/4\n", 3, "expected a controller value (0 to 127), found 'cc1=0..128/4'"},
        {"pattern p channel 1\n0 cc1=0..100/1\n", 3, "expected the rows of the ramp (2 to 65536) after '/', found 'cc1=0..100/1'"},
        {"pattern p channel 1\n0 cc1=0..100\n", 3, "expected a ramp cc1=FROM..TO/ROWS in a pattern, found 'cc1=0..100'"},
        {"pattern p channel 1\n0 bend=16384\n", 3,
         "expected a pitch bend (0 to 16383, 8192 is centre), found 'bend=16384'"},
        {"pattern p channel 1\n0 program=flute\n", 3,
         "expected a program name or number that has a patch, found 'program=flute'"},
        {"pattern p channel 1\n0 program=5\n", 3, "expected a program name or number that has a patch, found 'program=5'"},
        {"channel 2 C4\n", 2, "expected cc1=V to cc7=V, bend=V or program=NAME, found 'C4'"},
        {"bar 0: q\n", 2, "expected the name of a pattern, found 'q'"},
        {"pattern a-b channel 1\n", 2, "expected a pattern name (letters, digits and _, not a number), found 'a-b'"},
        {"pattern p channel 1\n0 C4\nbar 0 p+x\n", 4,
         "expected a transposition of 0 to 127 semitones after 'p+', found 'p+x'"},
        {"pattern p channel 1\n0 C4\n2 off:G9\nbar 0 p+1\n", 5,
         "pattern p transposed by 1 moves G9 (line 4) outside C-1 to G9"},
        {"pattern p channel 1\n0 C4\nbar 3-1 p\n", 4, "expected a bar or a range of bars (such as 4 or 4-7), found '3-1'"},
        {"pattern p channel 1\n0 C4\nbar 0\n", 4, "expected the name of a pattern, found the end of the line"},
        {"tempo 120 from 4\n", 2, "expected 'at BAR' or the end of the line, found 'from'"},
        {"ticks_per_beat 400000\nrows_per_beat 1\npattern p channel 1\n0 C4\nbar 999999 p\n", 6,
         "this lies beyond the last tick a tune can have (4294967294)"},
        {"ticks_per_beat 400000\nrows_per_beat 1\npattern p channel 1\n0 C4/65536\nbar 2600 p\n", 5,
         "this event lies beyond the last tick a tune can have (4294967294)"},
        {"speech 0 \"!aa\nspeech 1 x\n", 2, "expected a closing '\"'"},
        {"speech 0 \"aa\"\nspeech 0 \"iy\"\n", 3, "speech text 0 is set twice"},
        {"pattern p channel 1\n0 C4/8\nbar 0 p\nend 1\npattern q channel 1 bars 2\n0 C4\nbar 0 q\n", 5,
         "the song has events up to tick 1152, after its end at tick 576 (bar 1)"},
    };
    const std::string path = example("t.song");
    // The tune and the error string are fresh for each case, so nothing left by one refusal can
    // satisfy the next. The full message is compared, which makes any change of wording in the
    // compiler a change to this table.
    for (const Rejection& c : cases) {
        TuneData tune;
        std::string error;
        EXPECT_FALSE(compile_song_text(head + c.text, path, tune, error)) << c.text;
        const std::string where = c.line ? path + ":" + std::to_string(c.line) + ": " : path + ": ";
        EXPECT_EQ(error, where + c.message) << c.text;
    }
    // Compiled without the usual first line. What is missing belongs to no particular line, so the
    // message carries the path without a number.
    TuneData tune;
    std::string error;
    EXPECT_FALSE(compile_song_text("tempo 125\n", path, tune, error));
    EXPECT_EQ(error, path + ": expected a line 'patches DIR' naming the patch directory, or a program=NAME from the "
                            "patch library (every channel starts on program 0)");
}

TEST(SongText, PatchDirectoryErrorsNameTheFile) {
    // This one line is a complete patch, so a case built on it fails for the fault it is about and
    // not for its patch text.
    const std::string kick = "polyphony = 1\n";
    struct Case {
        std::vector<std::pair<std::string, std::string>> files;
        std::string message;  // after the directory path
    };
    // Faults of the directory as a whole follow its path after a colon; faults of one file add the
    // file's name, and the line where there is one.
    const std::vector<Case> cases = {
        {{{"1-bass.patch", kick}}, ": expected a patch for program 0 (0-<name>.patch): every channel starts on it"},
        {{{"0-kick.patch", kick}, {"0-other.patch", kick}}, ": two patches for program 0, kick and other"},
        {{{"0-kick.patch", kick}, {"3-kick.patch", kick}}, ": two programs named kick"},
        {{{"0-kick.patch", kick}, {"a.globals", ""}, {"b.globals", ""}}, ": two global parameter files, a.globals and b.globals"},
        {{{"kick.patch", kick}}, "/kick.patch: expected a file name '<program 0 to 127>-<name>.patch'"},
        {{{"0-kick.patch", "polyphony = 1\nosc1.mode = square\n"}},
         "/0-kick.patch:2: expected a value for osc1.mode (off, saw, pulse, sine, noise, fm, aux_a, aux_b, or 0 to "
         "127), found 'square'"},
        {{{"0-kick.patch", kick}, {"x.globals", "reverb.size = 3\n"}},
         "/x.globals:1: expected a parameter name, found 'reverb.size'"},
        {{{"0-kick.patch", kick}, {"speech.txt", "speech 0 \"aa\"\ntext 1 \"iy\"\n"}},
         "/speech.txt:2: expected 'speech N \"TEXT\"', found 'text'"},
        {{{"0-kick.patch", kick}, {"speech.txt", "speech 300 \"aa\"\n"}},
         "/speech.txt:1: expected a speech text number (0 to 255), found '300'"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        // A directory per case keeps the files of one case from being loaded with those of
        // another.
        const std::string dir = scratch_dir("patches_" + std::to_string(i));
        for (const auto& [name, text] : cases[i].files) write_text(dir + "/" + name, text);
        PatchSet set;
        std::string error;
        EXPECT_FALSE(load_patch_directory(dir, set, error)) << i;
        EXPECT_EQ(error, dir + cases[i].message);
    }
    // Texts of speech.txt join the song's own; one number given in both is refused at the song's line.
    {
        const std::string dir = scratch_dir("patches_speech");
        write_text(dir + "/0-kick.patch", kick);
        write_text(dir + "/speech.txt", "speech 1 \"iy\"\n");
        const std::string song = dir + "/s.song";
        TuneData tune;
        std::string error;
        // The directory "." is taken relative to the song's path, so it means dir here. The song
        // itself is passed as text and is not written to disk.
        ASSERT_TRUE(compile_song_text("patches .\nspeech 3 \"aa\"\n", song, tune, error)) << error;
        std::vector<std::string> texts;
        ASSERT_TRUE(read_speech_block(tune.speech, texts));
        // The list is indexed by speech number: 1 comes from speech.txt, 3 from the song, and the
        // unused numbers 0 and 2 are filled with a single blank.
        EXPECT_EQ(texts, (std::vector<std::string>{" ", "iy", " ", "aa"}));
        EXPECT_FALSE(compile_song_text("patches .\n\nspeech 1 \"aa\"\n", song, tune, error));
        EXPECT_EQ(error, song + ":3: speech text 1 is also in the patch directory's speech.txt");
    }
    PatchSet set;
    std::string error;
    EXPECT_FALSE(load_patch_directory(example("no-such-dir"), set, error));
    EXPECT_EQ(error, example("no-such-dir") + ": expected a patch directory");
    // The same set and error string are used again after the failed load, so a load has to give
    // complete results whatever the call before it left. Names come in program order.
    ASSERT_TRUE(load_patch_directory(example("patches"), set, error)) << error;
    EXPECT_EQ(set.names, (std::vector<std::string>{"kick", "bass", "lead"}));
    EXPECT_EQ(set.globals.params[gp_reverb_volume], 40);
}

// At one tick the channel line comes first, then the placements by the bar they start at, whatever
// the order of the lines: a pattern placed later overrides what an earlier one leaves there.
TEST(SongText, EventsAtOneTickFollowThePlacementsInTimeOrder) {
    // Pattern a has 17 rows, one more than a bar, so its ramp ends with 32 on row 16, tick 576,
    // just where b starts. The lines are written in reverse of their time order: b before a, the
    // channel line last.
    const std::string text =
        "patches patches\n"
        "pattern a channel 1 rows 17\n0 C4/1 cc1=0..32/17\n"
        "pattern b channel 1\n0 D4/1 cc1=100\n"
        "bar 1: b\n"
        "bar 0: a\n"
        "channel 1 cc1=5\n";
    TuneData tune;
    std::string error;
    ASSERT_TRUE(compile_song_text(text, example("t.song"), tune, error)) << error;
    const Events& cc1 = tune.channels[0].lists[tune_list_controller_1];
    EXPECT_EQ(events_between(cc1, 0, 0), (Events{{0, 5}, {0, 0}}));
    // Sorting by line order would put 100 before 32 and leave the end of the older ramp in force
    // for bar 1.
    EXPECT_EQ(events_between(cc1, bar, bar), (Events{{bar, 32}, {bar, 100}}));
}

// "NAME+N" and "NAME-N" in the arrangement move the pattern's notes and note-offs, nothing else.
TEST(SongText, PlacementsTransposeNotes) {
    const std::string text =
        "patches patches\n"
        "pattern riff channel 3\n0 A2:90 cc1=7\n4 off:A2 C3/2\n"
        "bar 0: riff\nbar 1: riff+5\nbar 2: riff-12\n";
    TuneData tune;
    std::string error;
    ASSERT_TRUE(compile_song_text(text, example("t.song"), tune, error)) << error;
    const Events& notes = tune.channels[2].lists[tune_list_notes];
    // A2 is key 45 and C3 is 48, so +5 gives 50 and 53. The off:A2 has to move along with its
    // note; an off for 45 would leave 50 sounding.
    EXPECT_EQ(events_between(notes, bar, 2 * bar - 1),
              (Events{{bar, 50, 90}, {bar + 4 * row, 50, 0}, {bar + 4 * row, 53, 100}, {bar + 6 * row, 53, 0}}));
    // An octave down takes key 45 to 33. The range may run on to bar 3 because only its first
    // entry is looked at.
    EXPECT_EQ(events_between(notes, 2 * bar, 3 * bar)[0], (TuneEvent{2 * bar, 33, 90}));
    // The controller value appears once per placement and stays 7 under both transpositions.
    EXPECT_EQ(tune.channels[2].lists[tune_list_controller_1],
              (Events{{0, 7}, {bar, 7}, {2 * bar, 7}}));
}

// Speech texts may carry any byte through \xNN; the dump's quoting gives the same text back.
TEST(SongText, SpeechTextsTakeEscapedBytes) {
    // The backslashes are doubled for C++: the song sees \x89 as four characters, and the compiler
    // under test turns them into one byte. The # stands inside the quotes and must not start a
    // comment, unlike the one added after the closing quote below, where the line also ends in a
    // carriage return.
    const std::string quoted = "\"!ERER\\x89\\xC9\\x1B\\x18\\xFD\\x17 \\\"#\\\\\"";
    TuneData tune;
    std::string error;
    ASSERT_TRUE(compile_song_text("patches patches\nspeech 0 " + quoted + "  # a comment\r\n", example("t.song"), tune,
                                  error))
        << error;
    std::vector<std::string> texts;
    ASSERT_TRUE(read_speech_block(tune.speech, texts));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], std::string("!ERER\x89\xC9\x1B\x18\xFD\x17 \"#\\"));
    // quote writes # as \x23 although a bare # was accepted above. The spelling differs from the
    // input, but it reads back as the same byte.
    EXPECT_EQ(quote(texts[0]), "\"!ERER\\x89\\xC9\\x1B\\x18\\xFD\\x17 \\\"\\x23\\\\\"");
    // An escape other than the three listed is refused rather than passed through as it stands.
    EXPECT_FALSE(compile_song_text("patches patches\nspeech 0 \"a\\q\"\n", example("t.song"), tune, error));
    EXPECT_EQ(error, example("t.song") + ":2: expected \\\\, \\\" or \\xNN in the quoted text \"a\\q\"");
}

TEST(SongText, NoteNames) {
    // A key is 12 x (octave + 1) plus the step in the octave, so C4 = 12 x 5 = 60. Accidentals may
    // cross an octave, as Cb4 = 59 does, but not leave 0 to 127: G#9 would be 128 and Cb-1 would
    // be -1. The result -1 also stands for text that is no note name.
    const std::pair<const char*, int> names[] = {{"C4", 60}, {"c4", 60}, {"C-1", 0}, {"G9", 127}, {"C#4", 61},
                                                  {"Db4", 61}, {"B3", 59}, {"Cb4", 59}, {"A4", 69}, {"G#9", -1},
                                                  {"Cb-1", -1}, {"C10", -1}, {"C+4", -1}, {"X4", -1}, {"C", -1}};
    for (const auto& [text, key] : names) EXPECT_EQ(parse_note_name(text), key) << text;
    // Whichever spelling note_name picks for a black key, parsing it must give the same key back,
    // over the whole range.
    for (int key = 0; key < 128; ++key) EXPECT_EQ(parse_note_name(note_name(key)), key);
}

}  // namespace
