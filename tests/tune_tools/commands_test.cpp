// The driftwane-tune commands, run in-process: what each writes and prints, and on bad input one
// error line, exit code 1 and no output file.
#include "tune_test_support.h"

#include <filesystem>

#include <algorithm>
#include <cmath>

#include "audio/wav_file.h"
#include "tools/tune/tune_commands.h"

namespace fs = std::filesystem;

namespace {


// What a command leaves behind apart from its files: the exit code and the text meant for standard
// output and standard error, kept apart so that tests can require either one to be empty.
struct CommandResult {
    int code;
    std::string out, err;
};

// The arguments start with the command name, without a program name in front, so an empty list
// stands for a call with no arguments.
CommandResult run(const std::vector<std::string>& args) {
    CommandResult r;
    r.code = run_tune_command(args, r.out, r.err);
    return r;
}

TEST(Commands, BuildWritesAnImageThePlayerAccepts) {
    const std::string dir = scratch_dir("build");
    const CommandResult r = run({"build", example("demo.song"), "-o", dir + "/demo.bin"});
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(read_binary_file(dir + "/demo.bin", image, error)) << error;
    // The size printed has to be that of the file as read back, and the whole output is this one
    // line.
    EXPECT_EQ(r.out, dir + "/demo.bin: " + std::to_string(image.size()) + " bytes\n");
    EXPECT_TRUE(tune_player_accepts(image, error));
    TuneData decoded;
    ASSERT_TRUE(decode_tune_image(image.data(), image.size(), decoded, error)) << error;
    // Compiling the song directly gives the reference, so a loss in encoding, writing or decoding
    // shows up as a difference in a channel or in the tempo list.
    const TuneData compiled = compile_example_song();
    for (uint32_t c = 0; c < 16; ++c) EXPECT_EQ(decoded.channels[c], compiled.channels[c]) << c;
    EXPECT_EQ(decoded.tempo, compiled.tempo);
}

TEST(Commands, BuildRefusesBadSongsWithOneErrorAndNoOutput) {
    const std::string dir = scratch_dir("build_bad");
    fs::copy(example("patches"), dir + "/patches");
    write_text(dir + "/bad.song", "patches patches\npattern p channel 1\n0 C4:200\nbar 0 p\n");
    const CommandResult r = run({"build", dir + "/bad.song", "-o", dir + "/bad.bin"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "driftwane-tune: " + dir + "/bad.song:3: expected a velocity (1 to 127) after ':', found 'C4:200'\n");
    EXPECT_TRUE(r.out.empty());
    EXPECT_FALSE(fs::exists(dir + "/bad.bin"));

    const CommandResult missing = run({"build", dir + "/none.song", "-o", dir + "/none.bin"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.err, "driftwane-tune: " + dir + "/none.song: no such file or directory\n");
    EXPECT_FALSE(fs::exists(dir + "/none.bin"));

    // An unwritable target: nothing is left behind, not even the temporary file.
    const CommandResult unwritable = run({"build", example("demo.song"), "-o", dir + "/no/such/dir/x.bin"});
    EXPECT_EQ(unwritable.code, 1);
    EXPECT_EQ(unwritable.err, "driftwane-tune: cannot write " + dir + "/no/such/dir/x.bin: No such file or directory\n");
    // All the failing builds above share this directory, so the count also catches a leftover
    // under a name that no exists check mentions.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);  // patches, bad.song
}

TEST(Commands, UsageErrorsExitWithTwo) {
    // In order: no command, an unknown command, no song, no output option, an option without its
    // value, an unknown option, and two songs. The songs named here do not exist, so code 2
    // instead of 1 also shows that the arguments are checked before a file is opened.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{}, {"bulid", "x"}, {"build"}, {"build", "a.song"},
                                               {"build", "a.song", "-o"}, {"build", "a.song", "-x", "y"},
                                               {"build", "a", "b", "-o", "c"}}) {
        const CommandResult r = run(args);
        // The message must not read args[0] for the empty list, which has no first element.
        EXPECT_EQ(r.code, 2) << (args.empty() ? "" : args[0]);
        EXPECT_NE(r.err.find("usage: driftwane-tune"), std::string::npos) << r.err;
    }
    // Help that was asked for is a success and goes to standard output, whereas the usage text
    // after a mistake goes to standard error.
    const CommandResult help = run({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("driftwane-tune build SONG -o TUNE.bin"), std::string::npos);
}

}  // namespace

namespace {

TEST(Commands, DumpPrintsHeaderTempoMapChannelsPatchesAndSpeech) {
    const std::string dir = scratch_dir("dump");
    ASSERT_EQ(run({"build", example("demo.song"), "-o", dir + "/demo.bin"}).code, 0);
    const CommandResult r = run({"dump", dir + "/demo.bin"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The figures follow from 144 ticks per beat. At 480,000 microseconds a beat the tempo is
    // 60,000,000 / 480,000 = 125, and a tick lasts 0.48 x 44,100 / 144 = 147 samples exactly. At
    // 500,000 it is 22,050 / 144 = 153.125. Tick 1728 is 12 beats, hence bar 3. The last sample
    // cannot be derived from that column: 254,016 + 576 x 153.125 is 342,216, eight more than the
    // 342,208 expected here.
    const char* const lines[] = {
        "header: ticks_per_beat 144, length_ticks 2304, tempo events 2\n",
        "  0           0.000     480000      125.000   4/4, 8     147 (exact)\n",
        "  1728        3.000     500000      120.000   4/4, 8     153.1250 (inexact)\n",
        "last event: tick 2304, bar 4.000, sample 342208 at 44,100 Hz (7.760 s)\n",
        "  2   44      0       1, 2, 1                      1: 57, 7: 1\n",
        "  10  40      0       0                            7: 1\n",
        "channels without notes: 3 4 5 6 7 8 9 11 12 13 14 15\n",
        "patches: block 312 bytes, 3 programs\n",
        "  1     bass        111     102    2     4       saw/saw/off             ladder_lp/off\n",
        "global parameters: 22 bytes\n",
        "  reverb.time               40\n",
        "  delay.left                30  168.7 ms\n",
        "  compressor.output_gain    64  +0.0 dB\n",
        "  0 \"!wiyaarb3aek\"\n",
    };
    // Each line is searched for on its own, so this fixes the wording and column widths but
    // neither the order of the lines nor what else is printed.
    for (const char* line : lines) EXPECT_NE(r.out.find(line), std::string::npos) << line << "\nin\n" << r.out;
}

// An image whose note keys wrap above 127 (its channel 1 key plane starts at byte 26 + 3 n).
std::vector<uint8_t> image_with_key(uint8_t first_key_byte) {
    TuneData tune;
    tune.tempo = {{0, 480000}};
    PatchSet set;
    std::string error;
    EXPECT_TRUE(load_patch_directory(example("patches"), set, error)) << error;
    put_patch_set(set, tune);
    tune.channels[0].lists[tune_list_notes] = {{0, 60, 100}, {100, 60, 0}};
    std::vector<uint8_t> image;
    EXPECT_TRUE(encode_tune_image(tune, image, error)) << error;
    // With two notes the first key is byte 26 + 6 = 32. Changing it after encoding leaves the size
    // and layout intact, so a bad key is the only thing wrong with the image. Passing 60, the key
    // the note already has, gives a good image.
    image[26 + 3 * 2] = first_key_byte;
    return image;
}

// With --events every event follows in the player's order at each tick (tempo, then per channel the
// program, controllers, bend and notes) with the sample it is dispatched at.
TEST(Commands, DumpEventsListsEveryEventWithItsSample) {
    const std::string dir = scratch_dir("dump_events");
    ASSERT_EQ(run({"build", example("demo.song"), "-o", dir + "/demo.bin"}).code, 0);
    const CommandResult r = run({"dump", dir + "/demo.bin", "--events"});
    ASSERT_EQ(r.code, 0) << r.err;
    // One string holds five adjoining lines, so unlike separate searches it also proves their
    // order: the tempo first, then all of channel 1 at this tick, and only then channel 2.
    const std::string expected_start =
        "  0           0.0000      0           0.00000     -   tempo 480000\n"
        "  0           0.0000      0           0.00000     1   program 2\n"
        "  0           0.0000      0           0.00000     1   cc7 80\n"
        "  0           0.0000      0           0.00000     1   note A4 110\n"
        "  0           0.0000      0           0.00000     2   program 1\n";
    EXPECT_NE(r.out.find(expected_start), std::string::npos) << r.out;
    // Tick 36 is 36 / 576 = 0.0625 of a bar and falls on sample 36 x 147 = 5,292, which is 0.12 s
    // at 44,100 Hz.
    EXPECT_NE(r.out.find("  36          0.0625      5292        0.12000     2   cc1 6\n"), std::string::npos);
    EXPECT_NE(r.out.find("  1728        3.0000      254016      5.76000     -   tempo 500000\n"), std::string::npos);
    // Counts line ends from the events heading to the end of the output, so the sections before it
    // do not matter. The sum below comes to 187, and its 57 is the controller 1 count that the
    // plain dump shows for channel 2. A change to the demo song means adjusting these numbers.
    const size_t lines = std::count(r.out.begin() + static_cast<long>(r.out.find("events:")), r.out.end(), '\n');
    EXPECT_EQ(lines, 2u + 2 + 110 + 6 + 6 + 4 + 57);  // headings, tempos, notes, bends, programs, cc7s, cc1s
}

TEST(Commands, DumpRefusesDamagedAndRejectedImages) {
    const std::string dir = scratch_dir("dump_bad");
    std::vector<uint8_t> image = image_with_key(60);
    std::string error;
    // Only the first 30 bytes are written. The two notes take five bytes each from byte 26 on, so
    // 36 are needed and the cut falls inside them.
    ASSERT_TRUE(write_file_atomically(dir + "/short.bin", image.data(), 30, error));
    // This image has its full length, so it gets past the size check that stops the short one and
    // must be turned down by the player instead.
    image = image_with_key(200);
    ASSERT_TRUE(write_file_atomically(dir + "/wrapped.bin", image.data(), image.size(), error));
    const std::pair<std::string, std::string> cases[] = {
        {"short.bin", "the image ends inside channel 1's notes (30 bytes, 36 needed)"},
        {"wrapped.bin", "the tune player rejects the image"},
        {"none.bin", "no such file or directory"},
    };
    for (const auto& [file, message] : cases) {
        const CommandResult r = run({"dump", dir + "/" + file});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, "driftwane-tune: " + dir + "/" + file + ": " + message + "\n");
        // Nothing may be printed before the refusal, not even a header that could still be read
        // from the damaged image.
        EXPECT_TRUE(r.out.empty());
    }
}

}  // namespace

namespace {

// RMS level in dBFS of stereo samples [from, to) of a WAV.
double level_dbfs(const WavData& wav, size_t from, size_t to) {
    // The values are interleaved left and right, so a range of stereo samples covers twice as many
    // values, and both sides go into one sum.
    double sum = 0.0;
    for (size_t i = 2 * from; i < 2 * to; ++i) sum += static_cast<double>(wav.values[i]) * wav.values[i];
    // A constant signal at full scale gives 0 dBFS. The tiny term keeps the logarithm finite: pure
    // silence reads -300 dB instead of minus infinity. The range must not be empty, or zero is
    // divided by zero.
    return 10.0 * std::log10(sum / (2.0 * (to - from)) / (32768.0 * 32768.0) + 1e-30);
}

TEST(Commands, RenderPlaysTheTuneThroughThePlayerIntoAWav) {
    const std::string dir = scratch_dir("render");
    ASSERT_EQ(run({"build", example("demo.song"), "-o", dir + "/demo.bin"}).code, 0);
    const CommandResult r = run({"render", dir + "/demo.bin", "-o", dir + "/demo.wav"});
    ASSERT_EQ(r.code, 0) << r.err;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // that leaves the peak value open. The length is (342,208 + 88,200) / 44,100 = 9.760 s.
    EXPECT_EQ(r.out.rfind(dir + "/demo.wav: 9.760 s, peak ", 0), 0u) << r.out;
    WavData wav;
    ASSERT_TRUE(read_wav_file((dir + "/demo.wav").c_str(), wav));
    EXPECT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.sample_rate, 44100);
    EXPECT_EQ(wav.values.size(), 2u * (342208 + 88200));  // the last event, then the 2 s tail
    // A bar at the first tempo is 576 x 147 = 84,672 samples, and three of them end at sample
    // 254,016, where the tempo changes. Each must be audible by itself, so a part that dropped out
    // cannot hide behind a loud neighbour.
    for (size_t b = 0; b < 3; ++b) EXPECT_GT(level_dbfs(wav, b * 84672, (b + 1) * 84672), -30.0) << b;
    // The last half second of the 430,408 samples has to lie at least 20 dB below the second bar,
    // which shows that the notes were released and die away within the tail.
    EXPECT_LT(level_dbfs(wav, 430408 - 22050, 430408), level_dbfs(wav, 84672, 2 * 84672) - 20.0);

    // An explicit length replaces the default one altogether, with no tail added: 0.5 s is 22,050
    // stereo samples.
    ASSERT_EQ(run({"render", dir + "/demo.bin", "-o", dir + "/short.wav", "--seconds", "0.5"}).code, 0);
    ASSERT_TRUE(read_wav_file((dir + "/short.wav").c_str(), wav));
    EXPECT_EQ(wav.values.size(), 2u * 22050);
}

// Notes that start at bar 1 sound from sample 84,672 on, not before.
TEST(Commands, RenderPutsTheNotesWhereTheSongHasThem) {
    const std::string dir = scratch_dir("render_late");
    write_text(dir + "/late.song", "patches \"" + example("patches") +
                                       "\"\nchannel 1 program=lead\npattern p channel 1\n0 A3/12 E4/12\nbar 1 p\n");
    ASSERT_EQ(run({"build", dir + "/late.song", "-o", dir + "/late.bin"}).code, 0);
    // 2.5 s is 110,250 samples, enough to reach past the window measured below, which ends at
    // 84,672 + 4,410 = 89,082.
    ASSERT_EQ(run({"render", dir + "/late.bin", "-o", dir + "/late.wav", "--seconds", "2.5"}).code, 0);
    WavData wav;
    ASSERT_TRUE(read_wav_file((dir + "/late.wav").c_str(), wav));
    // Both windows stay 128 samples clear of the bar line, so the test pins the start of the notes
    // to that margin and not to a single sample.
    EXPECT_LT(level_dbfs(wav, 0, 84672 - 128), -90.0);
    EXPECT_GT(level_dbfs(wav, 84672 + 128, 84672 + 4410), -40.0);

    // From bar 1 on (1.92 s) the notes sound at once; the default length runs to their end plus the tail.
    ASSERT_EQ(run({"render", dir + "/late.bin", "-o", dir + "/from1.wav", "--start", "1.92"}).code, 0);
    ASSERT_TRUE(read_wav_file((dir + "/from1.wav").c_str(), wav));
    // The notes last 12 steps of 36 ticks, each tick 147 samples long: 63,504 samples, followed by
    // the 2 s tail. The bar of silence that was skipped must not count towards the length.
    EXPECT_EQ(wav.values.size(), 2u * (12 * 36 * 147 + 88200));
    // Sample 0 of this file is already bar 1, so the window starts near zero and not at 84,672.
    EXPECT_GT(level_dbfs(wav, 128, 4410), -40.0);
}

TEST(Commands, RenderRefusesBadImagesAndArguments) {
    const std::string dir = scratch_dir("render_bad");
    const std::vector<uint8_t> image = image_with_key(200);
    std::string error;
    ASSERT_TRUE(write_file_atomically(dir + "/wrapped.bin", image.data(), image.size(), error));
    const CommandResult r = run({"render", dir + "/wrapped.bin", "-o", dir + "/out.wav"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "driftwane-tune: " + dir + "/wrapped.bin: the tune player rejects the image\n");
    EXPECT_FALSE(std::filesystem::exists(dir + "/out.wav"));
    // A negative length, one that is no number and one that is too long are usage errors. The
    // image is bad too and would give code 1, so code 2 shows that the option is judged first.
    for (const char* seconds : {"-1", "x", "4000"})
        EXPECT_EQ(run({"render", dir + "/wrapped.bin", "-o", dir + "/out.wav", "--seconds", seconds}).code, 2);
    const std::vector<uint8_t> good = image_with_key(60);
    ASSERT_TRUE(write_file_atomically(dir + "/good.bin", good.data(), good.size(), error));
    // The image is good this time, so the failure comes from the output path, whose directory does
    // not exist.
    EXPECT_EQ(run({"render", dir + "/good.bin", "-o", dir + "/no/dir/out.wav"}).code, 1);
    // Only the two images written by the test may remain, wrapped.bin and good.bin: no WAV file
    // and no temporary one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 2);
}

}  // namespace

namespace {

// The whole road through the commands: song text -> image -> MIDI (formats 1 and 0) -> image gives
// the same events and the same patch and global blocks.
TEST(Commands, SongImageMidiImageRoundTrip) {
    const std::string dir = scratch_dir("midi_round_trip");
    ASSERT_EQ(run({"build", example("demo.song"), "-o", dir + "/demo.bin"}).code, 0);
    TuneData first;
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(read_binary_file(dir + "/demo.bin", image, error));
    ASSERT_TRUE(decode_tune_image(image.data(), image.size(), first, error)) << error;
    // Both passes write the same demo.mid, and the part after the loop imports that file again.
    // Format 0 comes last, so that is the one the byte comparison uses.
    for (const char* format : {"1", "0"}) {
        const CommandResult exported = run({"export-midi", dir + "/demo.bin", "-o", dir + "/demo.mid", "--format", format});
        ASSERT_EQ(exported.code, 0) << exported.err;
        EXPECT_EQ(exported.out.rfind(dir + "/demo.mid: format " + format + ", ", 0), 0u) << exported.out;
        const CommandResult imported =
            run({"import-midi", dir + "/demo.mid", "--patches", example("patches"), "-o", dir + "/again.bin"});
        ASSERT_EQ(imported.code, 0) << imported.err;
        // The demo bends its lead and says its text on channel 16: both are said, nothing else.
        EXPECT_EQ(imported.err, "driftwane-tune: warning: " + dir +
                                    "/demo.mid: channel 16 is the speech channel: its 1 notes sound only through the "
                                    "speech synthesizer, silent without a speech text (--speech-channel none moves "
                                    "them to a free channel)\n"
                                    "driftwane-tune: warning: " + dir +
                                    "/demo.mid: kept 6 pitch bends, which the synthesizer takes but does not play "
                                    "(notes sound unbent)\n");
        // Dropping the speech text is only a warning: the export still ends with code 0, and the
        // message is the user's sign that the text is gone.
        EXPECT_NE(exported.err.find("speech texts have no place in a MIDI file"), std::string::npos) << exported.err;
        TuneData second;
        ASSERT_TRUE(read_binary_file(dir + "/again.bin", image, error));
        ASSERT_TRUE(decode_tune_image(image.data(), image.size(), second, error)) << error;
        EXPECT_EQ(second.ticks_per_beat, first.ticks_per_beat);
        EXPECT_EQ(second.length_ticks, first.length_ticks);
        EXPECT_EQ(second.tempo, first.tempo);
        for (uint32_t c = 0; c < 16; ++c) EXPECT_EQ(second.channels[c], first.channels[c]) << c;
        // The MIDI file does not bring the sounds along. These blocks agree because the import is
        // given the example patches, from which the song's own blocks are built.
        EXPECT_EQ(second.patches, first.patches);
        EXPECT_EQ(second.globals, first.globals);
        EXPECT_TRUE(second.speech.empty());  // speech texts have no place in a MIDI file
    }

    // With the song's speech text in the patch directory's speech.txt the image comes back byte for byte.
    fs::copy(example("patches"), dir + "/patches");
    // This supplies the one thing the MIDI file could not carry. The text must match the song's
    // exactly, or the images differ in their speech block.
    write_text(dir + "/patches/speech.txt", "speech 0 \"!wiyaarb3aek\"\n");
    ASSERT_EQ(run({"import-midi", dir + "/demo.mid", "--patches", dir + "/patches", "-o", dir + "/same.bin"}).code, 0);
    std::vector<uint8_t> original, same;
    ASSERT_TRUE(read_binary_file(dir + "/demo.bin", original, error));
    ASSERT_TRUE(read_binary_file(dir + "/same.bin", same, error));
    // Comparing whole files is stricter than the field checks in the loop, as it also covers
    // everything in the image that they do not name.
    EXPECT_EQ(same, original);
}

// Wraps track data in a format 0 file with one track and 96 ticks per quarter note. Only the
// lowest byte of the four-byte track length is filled in, so the data must stay below 256 bytes.
// It starts at byte 22, after 14 bytes of file header and 8 of track header, which matters for
// byte positions in error messages.
std::vector<uint8_t> midi_bytes(std::initializer_list<uint8_t> track) {
    std::vector<uint8_t> f = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0,
                              static_cast<uint8_t>(track.size())};
    for (uint8_t b : track) f.push_back(b);
    return f;
}

TEST(Commands, ImportMidiWarnsOncePerSkippedKindAndRefusesBadInput) {
    const std::string dir = scratch_dir("import");
    std::string error;
    // Program 1, a note on key 40, controller 64 pressed and released, the end of the note 48
    // ticks later and the end of the track. The two controller events have to share one warning
    // that gives their count.
    const std::vector<uint8_t> good = midi_bytes({0x00, 0xC0, 1, 0x00, 0x90, 40, 90, 0x00, 0xB0, 64, 127, 0x00, 0xB0, 64,
                                                  0, 0x30, 0x80, 40, 0, 0x00, 0xFF, 0x2F, 0x00});
    ASSERT_TRUE(write_file_atomically(dir + "/good.mid", good.data(), good.size(), error));
    const CommandResult r = run({"import-midi", dir + "/good.mid", "--patches", example("patches"), "-o", dir + "/good.bin"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "driftwane-tune: warning: " + dir + "/good.mid: skipped 2 events of controller 64\n");
    EXPECT_TRUE(std::filesystem::exists(dir + "/good.bin"));

    // Status bytes count channels from 0, so C2 and 92 mean channel 3 in the message. The example
    // patches cover programs 0 to 2 and have nothing for program 9.
    const std::vector<uint8_t> program9 = midi_bytes({0x00, 0xC2, 9, 0x00, 0x92, 40, 90, 0x00, 0xFF, 0x2F, 0x00});
    ASSERT_TRUE(write_file_atomically(dir + "/program9.mid", program9.data(), program9.size(), error));
    // The note message stops after its key, with the velocity missing. Its three bytes start at
    // byte 22, so the data ends at byte 25, the position named in the error.
    const std::vector<uint8_t> cut = midi_bytes({0x00, 0x90, 40});
    ASSERT_TRUE(write_file_atomically(dir + "/cut.mid", cut.data(), cut.size(), error));
    const std::pair<std::string, std::string> cases[] = {
        {"program9.mid", dir + "/program9.mid: channel 3 selects program 9 at tick 0, which has no patch in " +
                             example("patches") + " (--program-map FILE maps programs)"},
        {"cut.mid", dir + "/cut.mid: damaged MIDI file: track 1 ends inside a channel message at byte 25"},
    };
    for (const auto& [file, message] : cases) {
        const CommandResult bad = run({"import-midi", dir + "/" + file, "--patches", example("patches"), "-o", dir + "/x.bin"});
        EXPECT_EQ(bad.code, 1);
        EXPECT_EQ(bad.err, "driftwane-tune: " + message + "\n");
        EXPECT_FALSE(std::filesystem::exists(dir + "/x.bin"));
    }
    // The scratch directory exists but holds no patch files, so this reaches the check for program
    // 0 and not the one for a missing path.
    const CommandResult no_patches = run({"import-midi", dir + "/good.mid", "--patches", dir, "-o", dir + "/x.bin"});
    EXPECT_EQ(no_patches.code, 1);
    EXPECT_EQ(no_patches.err, "driftwane-tune: " + dir + ": expected a patch for program 0 (0-<name>.patch): every channel starts on it\n");
    // Leaving out the patches and asking for MIDI format 2 are usage errors with code 2. Both
    // input files were written earlier in this test, so neither can be refused as missing.
    EXPECT_EQ(run({"import-midi", dir + "/good.mid", "-o", dir + "/x.bin"}).code, 2);
    EXPECT_EQ(run({"export-midi", dir + "/good.bin", "-o", dir + "/x.mid", "--format", "2"}).code, 2);
    EXPECT_FALSE(std::filesystem::exists(dir + "/x.bin"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/x.mid"));
}

}  // namespace

namespace {

// Patch texts -> blocks in an image -> texts again: the extracted directory builds the very same
// patch and global blocks, and each extracted patch holds the values of its source text.
TEST(Commands, ExtractWritesPatchTextsThatRebuildTheSameBlocks) {
    const std::string dir = scratch_dir("extract");
    ASSERT_EQ(run({"build", example("demo.song"), "-o", dir + "/demo.bin"}).code, 0);
    const CommandResult r = run({"extract", dir + "/demo.bin", "-o", dir + "/patches"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, dir + "/patches: 3 patches and main.globals and speech.txt\n");
    // Loading both directories compares the parameter values, and putting each set into an empty
    // tune then compares the encoded blocks. A difference in the first check points to the text
    // form, one in the second alone to the encoding.
    PatchSet extracted, original;
    std::string error;
    ASSERT_TRUE(load_patch_directory(dir + "/patches", extracted, error)) << error;
    ASSERT_TRUE(load_patch_directory(example("patches"), original, error)) << error;
    EXPECT_EQ(extracted.programs, original.programs);
    EXPECT_EQ(extracted.globals, original.globals);
    TuneData a, b;
    put_patch_set(extracted, a);
    put_patch_set(original, b);
    EXPECT_EQ(a.patches, b.patches);
    EXPECT_EQ(a.globals, b.globals);
    // The names came through the image: the files are named as the song names them, so the song
    // builds against the extracted folder (its own patch folder is "patches" beside it), byte for byte.
    EXPECT_EQ(extracted.names, (std::vector<std::string>{"kick", "bass", "lead"}));
    std::string song;
    // The song text is copied unchanged beside the extracted folder, so its relative patch path
    // now leads to the extracted files instead of the example ones.
    ASSERT_TRUE(read_text_file(example("demo.song"), song, error));
    write_text(dir + "/demo.song", song);
    ASSERT_EQ(run({"build", dir + "/demo.song", "-o", dir + "/rebuilt.bin"}).code, 0);
    std::vector<uint8_t> first, rebuilt;
    ASSERT_TRUE(read_binary_file(dir + "/demo.bin", first, error));
    ASSERT_TRUE(read_binary_file(dir + "/rebuilt.bin", rebuilt, error));
    EXPECT_EQ(rebuilt, first);

    // The directory is left over from the first extract. A second run must stop with an error, so
    // files already there are not overwritten or mixed with new ones.
    const CommandResult again = run({"extract", dir + "/demo.bin", "-o", dir + "/patches"});
    EXPECT_EQ(again.code, 1);
    EXPECT_EQ(again.err, "driftwane-tune: " + dir + "/patches: exists already; extract writes a new directory\n");
}

}  // namespace
