// What driftwane-tune does with paths that are not plain files: folders as inputs, links, devices
// and inputs as outputs, NUL bytes in song paths; and the render options' messages.
#include "tune_test_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>

#include "tools/tune/tune_commands.h"

namespace fs = std::filesystem;

namespace {

// Runs the tune commands inside the test process and checks exit code, error text and what is left
// on disk. Most tests first build a scratch folder with a song, its patches and an image, then
// point commands at awkward paths there. Code 1 is expected for a file that cannot be used and
// code 2 for a bad option value. The pipe test forks first, because a command stuck there would
// take the whole test program with it.
struct Result {
    int code;
    std::string out, err;
};

Result run(const std::vector<std::string>& args) {
    Result r;
    r.code = run_tune_command(args, r.out, r.err);
    return r;
}

// Returns the bytes as a string, which can hold NUL bytes and makes before-and-after comparisons
// simple.
std::string read_all(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(read_binary_file(path, bytes, error)) << error;
    return std::string(bytes.begin(), bytes.end());
}

// A folder with the example song (beside its patches) and its image.
std::string song_folder(const std::string& name) {
    const std::string dir = scratch_dir(name);
    fs::copy(example("patches"), dir + "/patches");
    fs::copy_file(example("demo.song"), dir + "/demo.song");
    // The image comes from the build command itself, so a broken build shows up here before the
    // test's own checks.
    const Result built = run({"build", dir + "/demo.song", "-o", dir + "/demo.bin"});
    EXPECT_EQ(built.code, 0) << built.err;
    return dir;
}

TEST(FileHandling, EveryReaderRefusesAFolderWithOneLine) {
    const std::string dir = song_folder("folder_inputs");
    const std::string folder = dir + "/patches";
    fs::create_directory(dir + "/bad_patches");
    // A directory with a patch file's name, so that the folder can be opened but one of its
    // entries cannot be read as a patch.
    fs::create_directory(dir + "/bad_patches/0-kick.patch");
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"build", folder, "-o", dir + "/x.bin"}, folder + ": is a directory"},
        {{"dump", folder}, folder + ": is a directory"},
        {{"render", folder, "-o", dir + "/x.wav"}, folder + ": is a directory"},
        {{"export-midi", folder, "-o", dir + "/x.mid"}, folder + ": is a directory"},
        {{"extract", folder, "-o", dir + "/x"}, folder + ": is a directory"},
        {{"import-midi", folder, "--patches", folder, "-o", dir + "/x.bin"}, folder + ": is a directory"},
        {{"dump", "/dev/zero"}, "/dev/zero: is not a regular file"},
    };
    for (const auto& [args, message] : cases) {
        const Result r = run(args);
        EXPECT_EQ(r.code, 1) << args[0];
        // The whole error text is compared, so a second line or a different prefix fails too.
        EXPECT_EQ(r.err, "driftwane-tune: " + message + "\n") << args[0];
    }
    // A patch file that is a folder, met while the song's patch folder is read.
    run({"export-midi", dir + "/demo.bin", "-o", dir + "/demo.mid"});
    // The MIDI file exported just before is needed here: without it the command would have a
    // missing input to complain about instead of the patch folder.
    const Result patch = run({"import-midi", dir + "/demo.mid", "--patches", dir + "/bad_patches", "-o", dir + "/x.bin"});
    EXPECT_EQ(patch.code, 1);
    EXPECT_EQ(patch.err, "driftwane-tune: " + dir + "/bad_patches/0-kick.patch: is a directory\n");
    // A refused command must not leave an output behind, not even an empty one; "x" is the extract
    // target.
    for (const char* left : {"x.bin", "x.wav", "x.mid", "x"}) EXPECT_FALSE(fs::exists(dir + "/" + left)) << left;
}

TEST(FileHandling, NulByteInThePatchFolderNameIsAnError) {
    const std::string dir = song_folder("nul_patches");
    // The doubled backslash puts the four characters \x00 into the song, and the song reader turns
    // them into the NUL. A system call would end the path at that byte and open the real patches
    // folder, which exists here.
    write_text(dir + "/nul.song", "patches \"patches\\x00\"\n");
    const Result r = run({"build", dir + "/nul.song", "-o", dir + "/nul.bin"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "driftwane-tune: " + dir + "/nul.song:1: a patch directory name cannot hold a NUL byte\n");
}

TEST(FileHandling, OutputsGoThroughLinksIntoDevicesAndNeverOverAnInput) {
    const std::string dir = song_folder("outputs");
    const std::string song_before = read_all(dir + "/demo.song");
    const std::string image_before = read_all(dir + "/demo.bin");
    fs::create_symlink("demo.bin", dir + "/alias.bin");
    // real.mid does not exist yet, so the link dangles until the export creates its target. Both
    // link targets are relative to the folder holding the link.
    fs::create_symlink("real.mid", dir + "/link.mid");

    // A link is written through and stays a link; a pipe (like a device) is written in place and
    // stays what it is.
    ASSERT_EQ(run({"export-midi", dir + "/demo.bin", "-o", dir + "/link.mid"}).code, 0);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir + "/link.mid")));
    EXPECT_EQ(read_all(dir + "/real.mid").rfind("MThd", 0), 0u);
    const std::string pipe = dir + "/out.fifo";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // The reading end is opened first, without blocking, because opening a pipe for writing waits
    // until it has a reader.
    const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // Nobody reads until the command returns, so its whole output has to fit in the pipe's buffer.
    // That is why the render is kept to 0.05 seconds; a long one would hang here.
    ASSERT_EQ(run({"render", dir + "/demo.bin", "-o", pipe, "--seconds", "0.05"}).code, 0);
    char riff[4] = {};
    EXPECT_EQ(read(reader, riff, 4), 4);
    close(reader);
    EXPECT_EQ(std::string(riff, 4), "RIFF");
    EXPECT_TRUE(fs::is_fifo(pipe));

    // The second and third pairs name one file in two ways, by a link and by an extra "./", so
    // comparing path strings would not catch them. /dev/full accepts being opened and fails on
    // writing.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"build", dir + "/demo.song", "-o", dir + "/demo.song"},
         "cannot write " + dir + "/demo.song: it is also an input of this command"},
        {{"render", dir + "/demo.bin", "-o", dir + "/alias.bin"},
         "cannot write " + dir + "/alias.bin: it is also an input of this command"},
        {{"export-midi", dir + "/demo.bin", "-o", dir + "/./demo.bin"},
         "cannot write " + dir + "/./demo.bin: it is also an input of this command"},
        {{"build", dir + "/demo.song", "-o", "/dev/full"}, "cannot write /dev/full: No space left on device"},
        {{"build", dir + "/demo.song", "-o", dir}, "cannot write " + dir + ": Is a directory"},
    };
    for (const auto& [args, message] : cases) {
        const Result r = run(args);
        EXPECT_EQ(r.code, 1) << args.back();
        EXPECT_EQ(r.err, "driftwane-tune: " + message + "\n");
    }
    // A refusal that came after the output was opened for writing could already have emptied the
    // input, so the contents are compared as well.
    EXPECT_EQ(read_all(dir + "/demo.song"), song_before);
    EXPECT_EQ(read_all(dir + "/demo.bin"), image_before);
    // Writing by renaming a temporary file over the target could have replaced the device or the
    // link with a plain file.
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir + "/alias.bin")));
}

// The files read through the song are inputs too: a patch, the globals and the speech texts of its
// folder are never replaced by what build or import-midi writes.
TEST(FileHandling, NoOutputReplacesAFileTheSongReads) {
    const std::string dir = song_folder("song_inputs");
    // The speech text is added before the rebuild, so it is one of the files this song reads and
    // the image and MIDI file made next include it.
    write_text(dir + "/patches/speech.txt", "speech 1 \"!hEloU\"\n");
    ASSERT_EQ(run({"build", dir + "/demo.song", "-o", dir + "/demo.bin"}).code, 0);
    ASSERT_EQ(run({"export-midi", dir + "/demo.bin", "-o", dir + "/demo.mid"}).code, 0);
    for (const char* name : {"0-kick.patch", "main.globals", "speech.txt"}) {
        const std::string input = dir + "/patches/" + name;
        const std::string before = read_all(input);
        const std::string message = "driftwane-tune: cannot write " + input + ": it is also an input of this command\n";
        // The inputs are reached in three ways: through the song being built, through a patch
        // folder, and through a song given in place of that folder.
        const std::vector<std::vector<std::string>> writers = {
            {"build", dir + "/demo.song", "-o", input},
            {"import-midi", dir + "/demo.mid", "--patches", dir + "/patches", "-o", input},
            {"import-midi", dir + "/demo.mid", "--patches", dir + "/demo.song", "-o", input},
        };
        for (const auto& args : writers) {
            const Result r = run(args);
            EXPECT_EQ(r.code, 1) << args[0] << " " << name;
            EXPECT_EQ(r.err, message) << args[0] << " " << name;
            EXPECT_EQ(read_all(input), before) << args[0] << " " << name;
        }
    }
    // The refusal is for single files, not for the folder they are in.
    EXPECT_EQ(run({"build", dir + "/demo.song", "-o", dir + "/patches/new.bin"}).code, 0);  // a new file beside them
}

// A named pipe that nobody writes does not hold a command in open(): it reads as empty and the
// command says what it found. Run in a child so that a hang fails the test instead of stalling it.
TEST(FileHandling, APipeWithNoWriterDoesNotBlock) {
    const std::string dir = scratch_dir("fifo");
    const std::string pipe = dir + "/song.fifo";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"build", pipe, "-o", dir + "/x.bin"}, {"dump", pipe}, {"render", pipe, "-o", dir + "/x.wav"}}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::string out, err;
            // _exit leaves without running the exit handlers and buffer flushes inherited from the
            // test program. The expected code 1 becomes status 0, and any other result becomes 3.
            _exit(run_tune_command(args, out, err) == 1 ? 0 : 3);
        }
        int status = 0;
        pid_t done = 0;
        // waitpid returns 0 while the child is still running. 200 polls of 50 ms give it about 10
        // seconds.
        for (int i = 0; i < 200 && (done = waitpid(child, &status, WNOHANG)) == 0; ++i) usleep(50000);
        if (done == 0) {
            kill(child, SIGKILL);
            // The killed child still has to be waited for, or it would stay behind as a zombie.
            waitpid(child, &status, 0);
            ADD_FAILURE() << args[0] << " blocked on a pipe with no writer";
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << args[0] << " did not fail with 1";
        }
    }
}

TEST(FileHandling, RenderNamesABadValueAndWarnsAStartPastTheEnd) {
    const std::string dir = song_folder("render_values");
    // Each option meets five bad values: not a number, below the range, above it, empty, and a
    // number with text after it.
    for (const std::string option : {"--seconds", "--start", "--tail"})
        for (const std::string value : {"nan", "-1", "1e9", "", "2s"}) {
            const Result r = run({"render", dir + "/demo.bin", "-o", dir + "/x.wav", option, value});
            EXPECT_EQ(r.code, 2) << option << " " << value;
            // Only the first line is compared, so more text may follow it.
            EXPECT_EQ(r.err.substr(0, r.err.find('\n')),
                      "driftwane-tune render: " + option + " takes 0 to 3600 seconds, not '" + value + "'");
        }
    // All fifteen runs named this output, so the values must be refused before it is created.
    EXPECT_FALSE(fs::exists(dir + "/x.wav"));

    // The demo ends after about 7.8 s: a start at 100 s renders only the tail, and says so.
    const Result late = run({"render", dir + "/demo.bin", "-o", dir + "/late.wav", "--start", "100"});
    EXPECT_EQ(late.code, 0) << late.err;
    // The match stops at the bracket, which keeps the test independent of how the tune's length is
    // printed.
    EXPECT_EQ(late.err.rfind("driftwane-tune: warning: --start 100 is past the end of the tune (", 0), 0u) << late.err;
    // A start within the tune must give no warning, which shows that the one above depends on the
    // value.
    const Result inside = run({"render", dir + "/demo.bin", "-o", dir + "/inside.wav", "--start", "1"});
    EXPECT_EQ(inside.code, 0);
    EXPECT_EQ(inside.err, "");
}

}  // namespace
