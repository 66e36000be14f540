// The driftwane-tune commands, run in-process: what each writes and prints, and on bad input one
// error line, exit code 1 and no output file.
#include "tune_test_support.h"

#include <filesystem>

#include "tools/tune/tune_commands.h"

namespace {

namespace fs = std::filesystem;

struct CommandResult {
    int code;
    std::string out, err;
};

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
    EXPECT_EQ(r.out, dir + "/demo.bin: " + std::to_string(image.size()) + " bytes\n");
    EXPECT_TRUE(tune_player_accepts(image, error));
    TuneData decoded;
    ASSERT_TRUE(decode_tune_image(image.data(), image.size(), decoded, error)) << error;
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
    EXPECT_EQ(missing.err.rfind("driftwane-tune: " + dir + "/none.song: cannot read", 0), 0u) << missing.err;
    EXPECT_FALSE(fs::exists(dir + "/none.bin"));

    // An unwritable target: nothing is left behind, not even the temporary file.
    const CommandResult unwritable = run({"build", example("demo.song"), "-o", dir + "/no/such/dir/x.bin"});
    EXPECT_EQ(unwritable.code, 1);
    EXPECT_EQ(unwritable.err.rfind("driftwane-tune: " + dir + "/no/such/dir/x.bin: cannot write", 0), 0u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);  // patches, bad.song
}

TEST(Commands, UsageErrorsExitWithTwo) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{}, {"bulid", "x"}, {"build"}, {"build", "a.song"},
                                               {"build", "a.song", "-o"}, {"build", "a.song", "-x", "y"},
                                               {"build", "a", "b", "-o", "c"}}) {
        const CommandResult r = run(args);
        EXPECT_EQ(r.code, 2) << (args.empty() ? "" : args[0]);
        EXPECT_NE(r.err.find("usage: driftwane-tune"), std::string::npos) << r.err;
    }
    const CommandResult help = run({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("driftwane-tune build SONG -o TUNE.bin"), std::string::npos);
}

}  // namespace
