// Output files never destroy what is not ours; readers refuse what they cannot read, with reasons.
#include "platform/safe_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Empties the directory of earlier runs, because the tests count its entries to find forgotten
// temporaries. Each test needs its own name, or it would wipe another one's files.
fs::path scratch(const std::string& name) {
    const fs::path dir = fs::path(::testing::TempDir()) / "driftwane_safe_file" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// A file that cannot be opened reads as an empty string, so comparing with non-empty text also
// proves that the file exists.
std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The unnamed stream is destroyed at the end of the statement, so the text is written out before
// the caller goes on.
void put(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Counts direct children only. A symlink counts as one entry, whether or not its target exists.
size_t entries(const fs::path& dir) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

}  // namespace

TEST(SafeFile, ReplacesRegularFileAndCreatesMissingOneLeavingNoTemporary) {
    const fs::path dir = scratch("regular");
    put(dir / "old.bin", "old contents");
    // Set explicitly so that the starting mode does not depend on the umask; the replaced file
    // must still have it afterwards.
    chmod((dir / "old.bin").c_str(), 0640);
    std::string error;
    ASSERT_TRUE(write_output_file((dir / "old.bin").c_str(), "new", 3, error)) << error;
    ASSERT_TRUE(write_output_file((dir / "fresh.bin").c_str(), "fresh", 5, error)) << error;
    EXPECT_EQ(contents(dir / "old.bin"), "new");
    EXPECT_EQ(contents(dir / "fresh.bin"), "fresh");
    EXPECT_EQ(fs::status(dir / "old.bin").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(entries(dir), 2u);
}

TEST(SafeFile, WritesThroughSymlinksAndLeavesThemLinks) {
    const fs::path dir = scratch("links");
    put(dir / "real.wav", "old");
    // Relative targets are resolved from the directory of the link, not from the working
    // directory. The chain is link2.wav to link.wav to real.wav, while dangling.wav names a file
    // that does not exist until the write creates it.
    fs::create_symlink("real.wav", dir / "link.wav");
    fs::create_symlink("link.wav", dir / "link2.wav");
    fs::create_symlink("made.wav", dir / "dangling.wav");
    std::string error;
    ASSERT_TRUE(write_output_file((dir / "link2.wav").c_str(), "via chain", 9, error)) << error;
    ASSERT_TRUE(write_output_file((dir / "dangling.wav").c_str(), "made", 4, error)) << error;
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "link.wav")));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "link2.wav")));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "dangling.wav")));
    EXPECT_EQ(contents(dir / "real.wav"), "via chain");
    EXPECT_EQ(contents(dir / "made.wav"), "made");
    // The three links, real.wav and the new made.wav; a sixth entry would be a leftover temporary.
    EXPECT_EQ(entries(dir), 5u);
}

TEST(SafeFile, PipesAndDevicesAreWrittenInPlaceAndFailuresGiveTheSystemsReason) {
    // A pipe stays a pipe and gets the bytes (a rename over it would replace the node with a
    // regular file, as it would a device such as /dev/null when run as root).
    const fs::path pipe_dir = scratch("pipe");
    const fs::path pipe = pipe_dir / "out.fifo";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // The read end has to be open first, because opening a pipe for writing waits for a reader.
    // O_NONBLOCK lets this open return without waiting for a writer, so one thread can do both;
    // the 7 bytes wait in the pipe's buffer.
    const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::string error;
    ASSERT_TRUE(write_output_file(pipe.c_str(), "through", 7, error)) << error;
    // Zero filled, so the 7 bytes read are already a terminated string.
    char got[16] = {};
    EXPECT_EQ(read(reader, got, sizeof got), 7);
    close(reader);
    EXPECT_STREQ(got, "through");
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_EQ(entries(pipe_dir), 1u);

    struct Case {
        std::string path;
        std::string message;
    };
    const fs::path dir = scratch("failures");
    fs::create_directory(dir / "folder");
    // On Linux /dev/full opens normally but fails each write for lack of space, so it tests the
    // write step; the other two paths cannot be opened as output at all. Every message names the
    // path the caller gave, not a temporary.
    const Case cases[] = {
        {"/dev/full", "cannot write /dev/full: No space left on device"},
        {(dir / "no/such/out.wav").string(), "cannot write " + (dir / "no/such/out.wav").string() + ": No such file or directory"},
        {(dir / "folder").string(), "cannot write " + (dir / "folder").string() + ": Is a directory"},
    };
    for (const Case& c : cases) {
        error.clear();
        EXPECT_FALSE(write_output_file(c.path.c_str(), "data", 4, error)) << c.path;
        EXPECT_EQ(error, c.message);
    }
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
    EXPECT_EQ(entries(dir), 1u);  // only the folder: no temporary left behind
}

TEST(SafeFile, FailedWriteKeepsTheOldFileAndRemovesOnlyItsTemporary) {
    const fs::path dir = scratch("discard");
    put(dir / "keep.bin", "precious");
    OutputFile out;
    std::string error;
    ASSERT_TRUE(output_file_open(out, (dir / "keep.bin").c_str(), error)) << error;
    ASSERT_TRUE(output_file_write(out, "partial", 7));
    // The old file and the temporary beside it: until the output is finished, the new bytes go
    // only to the temporary.
    EXPECT_EQ(entries(dir), 2u);
    output_file_discard(out);
    EXPECT_EQ(contents(dir / "keep.bin"), "precious");
    EXPECT_EQ(entries(dir), 1u);
}

TEST(SafeFile, OutputNamingAnInputIsRefused) {
    const fs::path dir = scratch("inputs");
    put(dir / "x.song", "song");
    fs::create_symlink("x.song", dir / "alias.song");
    std::string error;
    EXPECT_FALSE(output_differs_from_input((dir / "x.song").c_str(), (dir / "x.song").c_str(), error));
    EXPECT_EQ(error, "cannot write " + (dir / "x.song").string() + ": it is also an input of this command");
    // The two spellings differ and one goes through a symlink, so comparing the path strings would
    // miss that they are the same file.
    EXPECT_FALSE(output_differs_from_input((dir / "alias.song").c_str(), (dir / "./x.song").c_str(), error));
    // x.bin does not exist yet, which must count as different and not as an error.
    EXPECT_TRUE(output_differs_from_input((dir / "x.bin").c_str(), (dir / "x.song").c_str(), error));
}

TEST(SafeFile, ReaderRefusesWhatIsNotAFileWithReasons) {
    const fs::path dir = scratch("reader");
    // The explicit length keeps the zero byte; without it the string would end after the first
    // letter.
    put(dir / "data.bin", std::string("a\0b", 3));
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(read_input_file((dir / "data.bin").c_str(), bytes, error)) << error;
    EXPECT_EQ(bytes, (std::vector<uint8_t>{'a', 0, 'b'}));

    struct Case {
        std::string path;
        std::string message;
    };
    // /dev/zero never reports an end, so it has to be refused by its type before any attempt to
    // read it whole.
    const Case cases[] = {
        {dir.string(), dir.string() + ": is a directory"},
        {(dir / "none").string(), (dir / "none").string() + ": no such file or directory"},
        {"/dev/zero", "/dev/zero: is not a regular file"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(read_input_file(c.path.c_str(), bytes, error)) << c.path;
        EXPECT_EQ(error, c.message);
    }
}
