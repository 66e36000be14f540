// MIDI files: the bytes written follow the standard, tunes survive tune -> MIDI -> tune in formats 0
// and 1, a hand-made file is read with everything it holds (running status, note-offs, skipped kinds
// reported once each), and damaged files are refused with what is wrong.
#include "tune_test_support.h"

#include "song/midi_file.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes chunk(const char* id, const Bytes& body) {
    Bytes out(id, id + 4);
    const uint32_t n = static_cast<uint32_t>(body.size());
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(n >> shift));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes header(uint16_t format, uint16_t tracks, uint16_t division) {
    return chunk("MThd", {0, uint8_t(format), uint8_t(tracks >> 8), uint8_t(tracks), uint8_t(division >> 8),
                          uint8_t(division)});
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

void expect_same_events(const TuneData& a, const TuneData& b) {
    EXPECT_EQ(a.ticks_per_beat, b.ticks_per_beat);
    EXPECT_EQ(a.length_ticks, b.length_ticks);
    EXPECT_EQ(a.tempo, b.tempo);
    for (uint32_t c = 0; c < 16; ++c)
        for (uint32_t l = 0; l < tune_list_count; ++l)
            EXPECT_EQ(a.channels[c].lists[l], b.channels[c].lists[l]) << "channel " << c + 1 << ", list " << l << " sizes " << a.channels[c].lists[l].size() << " " << b.channels[c].lists[l].size();
}

TEST(MidiFile, ExportWritesStandardBytes) {
    TuneData tune;
    tune.ticks_per_beat = 96;
    tune.tempo = {{0, 500000, 3, 8, 8}};
    TuneChannelEvents& ch = tune.channels[1];
    ch.lists[tune_list_notes] = {{0, 60, 100}, {0, 64, 90}, {96, 60, 0}, {200, 64, 0}};
    ch.lists[tune_list_programs] = {{0, 3}};
    ch.lists[tune_list_controller_1 + 6] = {{0, 110}, {150, 40}};
    ch.lists[tune_list_pitch_bends] = {{96, 0, 64}};
    tune.length_ticks = 300;
    tune.program_names = {"", "", "", "organ"};
    Bytes file;
    std::string error;
    ASSERT_TRUE(tune_to_midi(tune, 1, file, error)) << error;
    const Bytes expected = concat({
        header(1, 2, 96),
        // Tempo track: 3/8 (denominator power 3, 24 clocks, third byte 8), 500,000 usec, end at 300 (0x82 0x2C).
        chunk("MTrk", {0x00, 0xFF, 0x58, 0x04, 3, 3, 24, 8, 0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x82, 0x2C, 0xFF,
                       0x2F, 0x00}),
        // Channel 2: its name with its first program's, the program's name (as an instrument name)
        // before its change, program, controller 7, notes with running status, then at 96 the bend
        // before the note; controller 7's old value again at 149, one tick before its step at 150; the
        // end of the track at the song's length.
        chunk("MTrk", concat({{0x00, 0xFF, 0x03, 16}, Bytes{'c', 'h', 'a', 'n', 'n', 'e', 'l', ' ', '2', ':', ' ', 'o', 'r',
                                                             'g', 'a', 'n'},
                              {0x00, 0xFF, 0x04, 5, 'o', 'r', 'g', 'a', 'n'},
                              {0x00, 0xC1, 3, 0x00, 0xB1, 7, 110, 0x00, 0x91, 60, 100, 0x00, 64, 90, 0x60, 0xE1, 0, 64,
                               0x00, 0x91, 60, 0, 0x35, 0xB1, 7, 110, 0x01, 7, 40, 0x32, 0x91, 64, 0, 0x64, 0xFF,
                               0x2F, 0x00}})),
    });
    EXPECT_EQ(file, expected);

    ASSERT_TRUE(tune_to_midi(tune, 0, file, error)) << error;
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 14), header(0, 1, 96));

    tune.ticks_per_beat = 40000;
    EXPECT_FALSE(tune_to_midi(tune, 1, file, error));
    EXPECT_EQ(error, "ticks per beat 40000 do not fit a MIDI file (1 to 32,767)");
    tune.ticks_per_beat = 96;
    tune.tempo[0].denominator = 3;
    EXPECT_FALSE(tune_to_midi(tune, 1, file, error));
    EXPECT_EQ(error, "the time signature 3/3 at tick 0 has no MIDI form (the denominator must be a power of two)");
}

// Tune -> MIDI -> tune in both formats: the demo song and a tune with the awkward cases (two programs
// and two tempos at one tick, bend bytes of 127, a channel whose events start late, an empty map).
TEST(MidiFile, TunesRoundTripInBothFormats) {
    TuneData odd;
    odd.ticks_per_beat = 128;
    odd.tempo = {{0, 371519, 4, 4, 8}, {60, 420000, 4, 4, 8}, {60, 300000, 7, 16, 4}};
    TuneChannelEvents& c = odd.channels[3];
    c.lists[tune_list_notes] = {{0, 60, 100}, {10, 64, 90}, {10, 60, 0}, {300, 64, 0}};
    c.lists[tune_list_programs] = {{0, 2}, {200, 1}, {200, 2}};
    c.lists[tune_list_pitch_bends] = {{5, 0, 64}, {6, 127, 127}};
    c.lists[tune_list_controller_1 + 3] = {{10, 0}, {10, 127}, {11, 5}};
    odd.channels[15].lists[tune_list_notes] = {{70000, 36, 127}, {70001, 36, 0}};
    odd.channels[15].lists[tune_list_controller_1 + 4] = {{69999, 64}};
    odd.length_ticks = 70001;
    TuneData no_tempo = odd;
    no_tempo.tempo.clear();
    for (const TuneData& tune : {compile_example_song(), odd, no_tempo})
        for (int format : {0, 1}) {
            Bytes file;
            std::string error;
            ASSERT_TRUE(tune_to_midi(tune, format, file, error)) << error;
            TuneData back;
            std::vector<std::string> warnings;
            ASSERT_TRUE(midi_to_tune(file, back, warnings, error)) << error;
            // Nothing of what the export writes is skipped (the names included); what is said is that
            // bends do not sound and that channel 16 speaks.
            for (const std::string& w : warnings)
                EXPECT_TRUE(w.rfind("kept ", 0) == 0 || w.rfind("channel 16 is the speech channel", 0) == 0) << w;
            SCOPED_TRACE("format " + std::to_string(format));
            expect_same_events(back, tune);
        }
}

TEST(MidiFile, ImportReadsWhatItKeepsAndReportsWhatItSkips) {
    const Bytes track = {
        0x00, 0xFF, 0x03, 0x04, 'l', 'e', 'a', 'd',    // track name: read past without a word
        0x00, 0xFF, 0x58, 0x04, 3, 2, 24, 8,           // 3/4
        0x00, 0xFF, 0x51, 0x03, 0x07, 0x53, 0x00,      // 480,000 usec
        0x00, 0xC0, 5,                                 // program 5 on channel 1
        0x00, 0x90, 60, 100, 0x00, 64, 90,             // two notes, the second by running status
        0x10, 0xB0, 1, 40, 0x00, 7, 99, 0x00, 64, 127,  // controllers 1, 7 and 64 (skipped)
        0x00, 0xA0, 60, 10,                            // key pressure: skipped
        0x00, 0xF0, 0x02, 0x01, 0xF7,                  // system exclusive: skipped
        0x08, 0x80, 60, 64,                            // note-off
        0x00, 0xE0, 0x00, 0x50,                        // pitch bend
        0x00, 0xD0, 20, 0x00, 0xD0, 21,                // channel pressure twice: one line
        0x00, 0xB2, 7, 100,                            // channel 3 has no notes: dropped
        0x10, 0x80, 64, 0,                             // after system exclusive a new status is due
        0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,      // 500,000 usec from tick 40
        0x00, 64, 0,                                   // running status kept across the meta event
        0x20, 0xFF, 0x2F, 0x00,                        // end of track at 72
    };
    const Bytes file = concat({header(0, 1, 24), chunk("XFIH", {1, 2}), chunk("MTrk", track)});
    TuneData tune;
    tune.globals = {9};  // the blocks are kept
    std::vector<std::string> warnings;
    std::string error;
    ASSERT_TRUE(midi_to_tune(file, tune, warnings, error)) << error;
    EXPECT_EQ(tune.ticks_per_beat, 24u);
    EXPECT_EQ(tune.length_ticks, 72u);
    EXPECT_EQ(tune.globals, Bytes{9});
    EXPECT_EQ(tune.tempo, (std::vector<TuneTempoEvent>{{0, 480000, 3, 4, 8}, {40, 500000, 3, 4, 8}}));
    const TuneChannelEvents& ch = tune.channels[0];
    using Events = std::vector<TuneEvent>;
    EXPECT_EQ(ch.lists[tune_list_notes], (Events{{0, 60, 100}, {0, 64, 90}, {24, 60, 0}, {40, 64, 0}, {40, 64, 0}}));
    EXPECT_EQ(ch.lists[tune_list_programs], (Events{{0, 5}}));
    EXPECT_EQ(ch.lists[tune_list_controller_1], (Events{{16, 40}}));
    EXPECT_EQ(ch.lists[tune_list_controller_1 + 6], (Events{{16, 99}}));
    EXPECT_EQ(ch.lists[tune_list_pitch_bends], (Events{{24, 0, 0x50}}));
    EXPECT_TRUE(tune.channels[2].empty());
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "channel 3 has no notes: its 1 events are dropped (a tune image keeps no events of a "
                            "channel without notes)",
                            "kept 1 pitch bends, which the synthesizer takes but does not play (notes sound unbent)",
                            "skipped 1 events of controller 64",
                            "skipped 1 key pressure events",
                            "skipped 2 channel pressure events",
                            "skipped 1 system exclusive events",
                            "skipped 1 chunks that are not tracks",
                        }));
}

TEST(MidiFile, TracksOfAFormatOneFileMergeInTrackOrder) {
    const Bytes first = {0x00, 0x90, 60, 100, 0x10, 0x90, 60, 0, 0x00, 0xFF, 0x2F, 0x00};
    const Bytes second = {0x00, 0x90, 67, 100, 0x10, 0x80, 67, 0, 0x00, 0xFF, 0x2F, 0x00};
    TuneData tune;
    std::vector<std::string> warnings;
    std::string error;
    ASSERT_TRUE(midi_to_tune(concat({header(1, 2, 96), chunk("MTrk", first), chunk("MTrk", second)}), tune, warnings,
                             error))
        << error;
    EXPECT_EQ(tune.channels[0].lists[tune_list_notes],
              (std::vector<TuneEvent>{{0, 60, 100}, {0, 67, 100}, {16, 60, 0}, {16, 67, 0}}));
    EXPECT_TRUE(tune.tempo.empty());
}

TEST(MidiFile, DamagedFilesAreRefusedWithWhatIsWrong) {
    const Bytes end = {0x00, 0xFF, 0x2F, 0x00};
    const Bytes good_header = header(0, 1, 96);
    struct Case {
        Bytes file;
        const char* message;
    };
    const Case cases[] = {
        {{'R', 'I', 'F', 'F', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "not a MIDI file (no MThd header)"},
        {Bytes(good_header.begin(), good_header.begin() + 12), "not a MIDI file (no MThd header)"},
        {concat({header(2, 1, 96), chunk("MTrk", end)}), "format 2 is not supported (only formats 0 and 1)"},
        {concat({header(1, 1, 0xE728), chunk("MTrk", end)}),
         "SMPTE time division is not supported (only ticks per quarter note)"},
        {concat({header(0, 2, 96), chunk("MTrk", end), chunk("MTrk", end)}),
         "a format 0 file must hold exactly one track, not 2"},
        {concat({header(1, 3, 96), chunk("MTrk", end), chunk("MTrk", end)}),
         "the header announces 3 tracks, the file holds 2"},
        {[&] {
             Bytes f = concat({header(0, 1, 96), chunk("MTrk", end)});
             f[21] = 40;  // the track claims 40 bytes
             return f;
         }(),
         "chunk MTrk at byte 14 runs past the end of the file"},
        {concat({header(0, 1, 96), chunk("MTrk", {0x00, 0x90, 60})}), "track 1 ends inside a channel message at byte 25"},
        {concat({header(0, 1, 96), chunk("MTrk", {0x00, 60, 100})}), "track 1: a data byte without a status at byte 23"},
        {concat({header(0, 1, 96), chunk("MTrk", {0x00, 0x90, 60, 1, 0x00, 0xF0, 0x01, 0xF7, 0x00, 60, 0})}),
         "track 1: a data byte without a status at byte 31"},
        {concat({header(0, 1, 96), chunk("MTrk", {0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 1})}),
         "track 1: a variable-length number longer than 4 bytes at byte 22"},
        {concat({header(0, 1, 96), chunk("MTrk", {0x00, 0x90, 60, 0x90, 1})}),
         "track 1: status byte 0x90 at byte 25 where a data byte was due"},
        {concat({header(0, 1, 96), chunk("MTrk", {0x00, 0xF4, 0x00, 0xFF, 0x2F, 0x00})}),
         "track 1: status byte 0xF4 at byte 23 does not belong in a MIDI file"},
        {concat({header(0, 1, 96), chunk("MTrk", {0x00, 0xFF, 0x03, 0x09, 'x'})}),
         "track 1 ends inside a meta event at byte 23"},
        {concat({header(0, 1, 96), chunk("MTrk", {0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1, 0x00, 0xFF, 0x2F, 0x00})}),
         "a tempo event of 2 bytes at tick 0 (3 expected)"},
        {concat({header(0, 1, 96), chunk("MTrk", {0x00, 0xFF, 0x58, 0x04, 4, 9, 24, 8, 0x00, 0xFF, 0x2F, 0x00})}),
         "a time signature event that is not 4 bytes with a denominator power 0 to 7 at tick 0"},
    };
    for (const Case& c : cases) {
        TuneData tune;
        std::vector<std::string> warnings;
        std::string error;
        EXPECT_FALSE(midi_to_tune(c.file, tune, warnings, error)) << c.message;
        EXPECT_EQ(error, std::string("damaged MIDI file: ") + c.message);
    }
}

}  // namespace

namespace {

// Every cut of a good file is damage, reported as such, and never read past the cut.
TEST(MidiFile, EveryTruncationIsReportedAsDamage) {
    Bytes file;
    std::string error;
    ASSERT_TRUE(tune_to_midi(compile_example_song(), 1, file, error)) << error;
    for (size_t size = 0; size < file.size(); ++size) {
        const Bytes cut(file.begin(), file.begin() + static_cast<long>(size));
        TuneData tune;
        std::vector<std::string> warnings;
        EXPECT_FALSE(midi_to_tune(cut, tune, warnings, error)) << size;
        EXPECT_EQ(error.rfind("damaged MIDI file: ", 0), 0u) << size << ": " << error;
    }
}

}  // namespace

namespace {

// A gap between two events of a track that no four-byte delta time holds is refused (it used to be
// written as a five-byte number, a file the importer then calls damaged). One tick less still fits.
// Here the gap is in format 1's tempo track.
TEST(MidiFile, GapsBeyondADeltaTimeAreRefusedOnExport) {
    {
        const int format = 1;
        TuneData tune = compile_example_song();
        const uint32_t from = tune.tempo.back().tick;
        tune.tempo.push_back({from + 0x10000000u, 500000, 4, 4, 8});
        Bytes file;
        std::string error;
        EXPECT_FALSE(tune_to_midi(tune, format, file, error)) << format;
        EXPECT_EQ(error, "the 268435456 ticks from tick " + std::to_string(from) + " to tick " +
                             std::to_string(from + 0x10000000u) +
                             " are more than a MIDI delta time can hold (268,435,455)");
        tune.tempo.back().tick = from + 0x0FFFFFFFu;
        ASSERT_TRUE(tune_to_midi(tune, format, file, error)) << error;
        TuneData back;
        std::vector<std::string> warnings;
        EXPECT_TRUE(midi_to_tune(file, back, warnings, error)) << error;
        EXPECT_EQ(back.tempo.back().tick, from + 0x0FFFFFFFu);
    }
}

}  // namespace
