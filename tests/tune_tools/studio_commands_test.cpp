// The studio's commands without a sound device: render with solo, mute, bars and stems and its mix
// report, every command's --help, and import-midi's speech channel and program map.
#include "tune_test_support.h"

#include <cmath>

#include "audio/wav_file.h"
#include "song/midi_file.h"
#include "tools/tune/tune_commands.h"

namespace {

namespace fs = std::filesystem;

struct Result {
    int code;
    std::string out, err;
};

Result run(const std::vector<std::string>& args) {
    Result r;
    r.code = run_tune_command(args, r.out, r.err);
    return r;
}

WavData wav(const std::string& path) {
    WavData w;
    EXPECT_TRUE(read_wav_file(path.c_str(), w)) << path;
    return w;
}

int peak(const WavData& w) {
    int p = 0;
    for (int16_t v : w.values) p = std::max(p, std::abs(static_cast<int>(v)));
    return p;
}

// The demo plays channels 1, 2, 10 and 16 (named after their first programs). Stems: one per sounding channel and the mix, all the
// same length; a stem is the channel solo; a muted channel is silent.
TEST(StudioCommands, RenderSoloMuteBarsAndStems) {
    const std::string dir = scratch_dir("stems");
    ASSERT_EQ(run({"build", example("demo.song"), "-o", dir + "/demo.bin"}).code, 0);
    const Result r = run({"render", dir + "/demo.bin", "-o", dir + "/mix.wav", "--stems", dir + "/stems"});
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(dir + "/stems")) files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"01-lead.wav", "02-bass.wav", "10-kick.wav", "16-lead.wav", "mix.wav"}));
    const WavData mix = wav(dir + "/mix.wav");
    for (const std::string& f : files) EXPECT_EQ(wav(dir + "/stems/" + f).values.size(), mix.values.size()) << f;
    EXPECT_EQ(wav(dir + "/stems/mix.wav").values, mix.values);
    ASSERT_EQ(run({"render", dir + "/demo.bin", "-o", dir + "/kick.wav", "--solo", "10"}).code, 0);
    EXPECT_EQ(wav(dir + "/kick.wav").values, wav(dir + "/stems/10-kick.wav").values);
    ASSERT_EQ(run({"render", dir + "/demo.bin", "-o", dir + "/none.wav", "--mute", "1,2,10,16"}).code, 0);
    EXPECT_EQ(peak(wav(dir + "/none.wav")), 0);
    EXPECT_GT(peak(wav(dir + "/kick.wav")), 1000);

    // The report: a line per sounding channel and the mix, then the loudness.
    for (const char* line : {"mix report:\n  ch 1 ", "\n  ch 2 ", "\n  ch 10 ", "\n  ch 16 ", "\n  mix "})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    EXPECT_TRUE(r.out.find(" LUFS integrated, range ") != std::string::npos ||
                r.out.find("not measured (this build has no libebur128)") != std::string::npos)
        << r.out;

    // Bars 1 to 2: from bar 1's first sample to bar 3's, plus the tail, as the same span of the whole.
    ASSERT_EQ(run({"render", dir + "/demo.bin", "-o", dir + "/bars.wav", "--bars", "1-2", "--tail", "0"}).code, 0);
    EXPECT_EQ(wav(dir + "/bars.wav").values.size(), 2u * 2 * 84672);
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"--solo", "17"}, {"--mute", "x"}, {"--bars", "3-1"}, {"--bars", "1-2", "--start", "1"}}) {
        std::vector<std::string> args = {"render", dir + "/demo.bin", "-o", dir + "/x.wav"};
        args.insert(args.end(), bad.begin(), bad.end());
        EXPECT_EQ(run(args).code, 2) << bad[0];
    }
    EXPECT_EQ(run({"render", dir + "/demo.bin", "-o", dir + "/x.wav", "--bars", "9"}).code, 1);
}

std::string report_line(const std::string& report, const std::string& name) {
    const size_t at = report.find("\n  " + name + " ");
    return at == std::string::npos ? "" : report.substr(at + 1, report.find('\n', at + 1) - at - 1);
}

// One render makes the mix and its channel meters: a channel's line is what it adds to the mix,
// the same as when it plays alone. What cannot be rendered as asked is refused before anything is
// written, and a stems folder that cannot be written leaves the -o file as it was.
TEST(StudioCommands, RenderMetersChannelsInOnePassAndRefusesBeforeWriting) {
    const std::string dir = scratch_dir("one_pass");
    ASSERT_EQ(run({"build", example("demo.song"), "-o", dir + "/demo.bin"}).code, 0);
    const Result all = run({"render", dir + "/demo.bin", "-o", dir + "/mix.wav"});
    ASSERT_EQ(all.code, 0) << all.err;
    EXPECT_NE(all.out.find("rendered 1 time in"), std::string::npos) << all.out;
    const Result kick = run({"render", dir + "/demo.bin", "-o", dir + "/kick.wav", "--solo", "10"});
    ASSERT_EQ(kick.code, 0) << kick.err;
    EXPECT_NE(report_line(all.out, "ch 10"), "");
    EXPECT_EQ(report_line(all.out, "ch 10"), report_line(kick.out, "ch 10")) << all.out << kick.out;
    EXPECT_EQ(report_line(kick.out, "ch 1"), "");

    const struct {
        std::vector<std::string> options;
        const char* message;
    } refused[] = {
        {{"--bars", "2-20"}, "the song has bars 0 to 3, not bar 20"},
        {{"--bars", "4"}, "the song has bars 0 to 3, not bar 4"},
        {{"--solo", "9"}, "--solo 9: no notes on that channel"},
        {{"--solo", "3,10"}, "--solo 3: no notes on that channel"},
    };
    for (const auto& c : refused) {
        std::vector<std::string> args = {"render", dir + "/demo.bin", "-o", dir + "/refused.wav"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Result r = run(args);
        EXPECT_EQ(r.code, 1) << c.options[1];
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir + "/refused.wav")) << c.options[1];
    }

    write_text(dir + "/old.wav", "old");
    write_text(dir + "/not_a_folder", "x");
    const Result stems = run({"render", dir + "/demo.bin", "-o", dir + "/old.wav", "--stems", dir + "/not_a_folder"});
    EXPECT_EQ(stems.code, 1);
    std::string text, error;
    ASSERT_TRUE(read_text_file(dir + "/old.wav", text, error));
    EXPECT_EQ(text, "old");
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
}

TEST(StudioCommands, EveryCommandTakesHelp) {
    for (const char* command : {"build", "play", "dump", "render", "export-midi", "import-midi", "extract", "report"}) {
        const Result r = run({command, "--help"});
        EXPECT_EQ(r.code, 0) << command;
        EXPECT_EQ(r.out.rfind(std::string("usage: driftwane-tune ") + command + " ", 0), 0u) << r.out;
        EXPECT_TRUE(r.err.empty()) << r.err;
    }
}

// A file that plays on channel 16 with program 5: by default it stays the speech channel and is
// warned about; --speech-channel none moves it to the highest free channel; --program-map maps 5 to 2.
TEST(StudioCommands, ImportMidiSpeechChannelAndProgramMap) {
    const std::string dir = scratch_dir("import_speech");
    const std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0, 15,
                                       0x00, 0xCF, 5, 0x00, 0x9F, 60, 100, 0x60, 0x8F, 60, 0, 0x00, 0xFF, 0x2F, 0x00};
    std::string error;
    ASSERT_TRUE(write_file_atomically(dir + "/song.mid", file.data(), file.size(), error));
    write_text(dir + "/map.txt", "# file program -> patch program\n5 -> 2\n");
    Result r = run({"import-midi", dir + "/song.mid", "--patches", example("patches"), "-o", dir + "/a.bin",
                    "--program-map", dir + "/map.txt"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("channel 16 is the speech channel: its 1 notes"), std::string::npos) << r.err;
    std::vector<uint8_t> image;
    TuneData tune;
    ASSERT_TRUE(read_binary_file(dir + "/a.bin", image, error));
    ASSERT_TRUE(decode_tune_image(image.data(), image.size(), tune, error));
    EXPECT_EQ(tune.channels[15].lists[tune_list_programs], (std::vector<TuneEvent>{{0, 2}}));

    r = run({"import-midi", dir + "/song.mid", "--patches", example("patches"), "-o", dir + "/b.bin", "--program-map",
             dir + "/map.txt", "--speech-channel", "none"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("channel 16 of the file plays on channel 15"), std::string::npos) << r.err;
    ASSERT_TRUE(read_binary_file(dir + "/b.bin", image, error));
    ASSERT_TRUE(decode_tune_image(image.data(), image.size(), tune, error));
    EXPECT_TRUE(tune.channels[15].empty());
    EXPECT_EQ(tune.channels[14].lists[tune_list_notes], (std::vector<TuneEvent>{{0, 60, 100}, {96, 60, 0}}));

    // --speech-channel 1: the file's channel 1 (empty here) and 16 trade places.
    r = run({"import-midi", dir + "/song.mid", "--patches", example("patches"), "-o", dir + "/c.bin", "--program-map",
             dir + "/map.txt", "--speech-channel", "1"});
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_TRUE(read_binary_file(dir + "/c.bin", image, error));
    ASSERT_TRUE(decode_tune_image(image.data(), image.size(), tune, error));
    EXPECT_EQ(tune.channels[0].lists[tune_list_notes].size(), 2u);

    EXPECT_EQ(run({"import-midi", dir + "/song.mid", "--patches", example("patches"), "-o", dir + "/x.bin",
                   "--speech-channel", "17"}).code, 2);
    write_text(dir + "/bad.txt", "5 -> 200\n");
    r = run({"import-midi", dir + "/song.mid", "--patches", example("patches"), "-o", dir + "/x.bin", "--program-map",
             dir + "/bad.txt"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "driftwane-tune: " + dir + "/bad.txt:1: expected a program of the patch folder (0 to 127), found '200'\n");
}

}  // namespace

namespace {

// Every starter patch builds from its text and sounds, by name, in the library's tour song: each
// channel's stem is heard and none reaches the output limit.
TEST(StudioCommands, StarterPatchesBuildAndRender) {
    const std::string library = DRIFTWANE_SOURCE_DIR "/assets/patches";
    size_t patches = 0;
    for (const auto& e : fs::directory_iterator(library)) {
        if (e.path().extension() != ".patch") continue;
        ++patches;
        std::string text, error;
        PatchData patch;
        ASSERT_TRUE(read_text_file(e.path().string(), text, error)) << error;
        EXPECT_TRUE(parse_patch_text(text, e.path().string(), patch, error)) << error;
        EXPECT_EQ(text.rfind("# " + e.path().stem().string() + ": ", 0), 0u) << e.path() << " opens with its one line";
    }
    EXPECT_GE(patches, 12u);
    const std::string dir = scratch_dir("library");
    const Result built = run({"build", library + "/tour.song", "-o", dir + "/tour.bin"});
    ASSERT_EQ(built.code, 0) << built.err;
    EXPECT_TRUE(built.err.empty()) << built.err;  // no patch of the library plays off pitch
    const Result r = run({"render", dir + "/tour.bin", "-o", dir + "/tour.wav", "--stems", dir + "/stems"});
    ASSERT_EQ(r.code, 0) << r.err;
    size_t stems = 0;
    for (const auto& e : fs::directory_iterator(dir + "/stems")) {
        const WavData w = wav(e.path().string());
        ++stems;
        EXPECT_GT(peak(w), 3000) << e.path();  // above -21 dBFS
        EXPECT_LT(peak(w), 32600) << e.path();
    }
    EXPECT_EQ(stems, 15u);  // 14 channels and the mix
}

}  // namespace

namespace {

// --patches may name a song (or an image) instead of a folder: the bank compiler takes its sounds
// and names, so a MIDI file comes back with the song's patch block and names.
TEST(StudioCommands, ImportMidiTakesTheSoundsOfASong) {
    const std::string dir = scratch_dir("import_bank");
    ASSERT_EQ(run({"build", example("demo.song"), "-o", dir + "/demo.bin"}).code, 0);
    ASSERT_EQ(run({"export-midi", dir + "/demo.bin", "-o", dir + "/demo.mid"}).code, 0);
    for (const std::string& sounds : {example("demo.song"), dir + "/demo.bin"}) {
        const Result r = run({"import-midi", dir + "/demo.mid", "--patches", sounds, "-o", dir + "/again.bin"});
        ASSERT_EQ(r.code, 0) << r.err;
        std::vector<uint8_t> image;
        TuneData first, again;
        std::string error;
        ASSERT_TRUE(read_binary_file(dir + "/demo.bin", image, error));
        ASSERT_TRUE(decode_tune_image(image.data(), image.size(), first, error));
        ASSERT_TRUE(read_binary_file(dir + "/again.bin", image, error));
        ASSERT_TRUE(decode_tune_image(image.data(), image.size(), again, error));
        EXPECT_EQ(again.patches, first.patches) << sounds;
        EXPECT_EQ(again.program_names, first.program_names) << sounds;
        for (uint32_t c = 0; c < 16; ++c) EXPECT_EQ(again.channels[c], first.channels[c]) << c;
    }
}

}  // namespace

namespace {

// report: any WAV's levels per bar of a song's bars, then its loudness; no screen lines.
TEST(StudioCommands, ReportGivesLevelsPerBarOfAnyWav) {
    const std::string dir = scratch_dir("report");
    ASSERT_EQ(run({"build", example("demo.song"), "-o", dir + "/demo.bin"}).code, 0);
    ASSERT_EQ(run({"render", dir + "/demo.bin", "-o", dir + "/demo.wav"}).code, 0);
    const Result r = run({"report", dir + "/demo.wav", "--tune", example("demo.song")});
    ASSERT_EQ(r.code, 0) << r.err;
    // Four bars of 1.92 s (the tempo changes in bar 3), then the 2 s tail as bar 4.
    for (const char* row : {"\n  0      0.00  ", "\n  1      1.92  ", "\n  3      5.76  ", "\n  4      "})
        EXPECT_NE(r.out.find(row), std::string::npos) << row << "\n" << r.out;
    EXPECT_EQ(r.out.find("\n  5  "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n  mix "), std::string::npos) << r.out;
    const Result bad = run({"report", dir + "/demo.bin"});
    EXPECT_EQ(bad.code, 1);
    EXPECT_EQ(bad.err, "driftwane-tune: " + dir + "/demo.bin: expected a 16-bit stereo WAV file at 44,100 Hz\n");
}

}  // namespace
