// The sound bank compiler: the same blocks from a song, its folder, its patch directory and its
// image; the saved form round trip and its refusals.
#include <algorithm>
#include <filesystem>

#include "tests/tune_tools/tune_test_support.h"
#include "song/bank.h"
#include "song/patch_directory.h"
#include "song/song_text.h"
#include "song/text_lines.h"

namespace {

// Compiles banks from songs, folders, patches and images and compares their blocks with those of a
// tune compiled from the same material. The later tests carry a bank through a tune image and
// through its saved bytes, then feed both readers and the compiler input they must refuse.
// Successful compiles go through one helper that records a failure but still returns the bank, so
// a test runs on after it. Refusals are checked by return value and, where the cause matters, by a
// piece of the message.
Bank must_compile(const std::string& path) {
    Bank bank;
    std::string error;
    EXPECT_TRUE(compile_bank(path, bank, error)) << path << ": " << error;
    return bank;
}

// The image is built from the example song on the spot, so it cannot lag behind the song it is
// compared with. The caller names the folder it goes to.
std::string demo_image_file(const std::string& dir) {
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_TRUE(build_song_file(example("demo.song"), image, error)) << error;
    const std::string path = dir + "/demo.bin";
    EXPECT_TRUE(write_file_atomically(path, image.data(), image.size(), error)) << error;
    return path;
}

TEST(Bank, EverySourceOfOneSongGivesTheBlocksTheTuneCarries) {
    const TuneData tune = compile_example_song();
    std::vector<std::string> song_texts;
    // The expected texts are read back from the tune's speech block. They must not be empty, or
    // the comparison with the bank's texts would prove little.
    ASSERT_TRUE(read_speech_block(tune.speech, song_texts));
    ASSERT_FALSE(song_texts.empty());
    const std::string image = demo_image_file(scratch_dir("bank_sources"));

    struct Case {
        std::string path;
        bool names_from_files;
        bool has_song_texts;
    };
    // A patch folder or a single patch has no song to take texts from. One patch file stands for
    // its whole folder: 1-bass.patch must still give all three programs.
    for (const Case& c : {Case{example("demo.song"), true, true}, Case{examples_dir(), true, true},
                          Case{image, true, true}, Case{example("patches"), true, false},
                          Case{example("patches/1-bass.patch"), true, false}}) {
        SCOPED_TRACE(c.path);
        const Bank bank = must_compile(c.path);
        EXPECT_EQ(bank.patches, tune.patches);
        // Copied into a vector so that both sides of the comparison have the same type.
        EXPECT_EQ(bank.globals, std::vector<uint8_t>(tune.globals.begin(), tune.globals.end()));
        if (c.has_song_texts) {
            EXPECT_EQ(bank.texts, song_texts);
        } else {
            EXPECT_TRUE(bank.texts.empty());
        }
        ASSERT_EQ(bank.names.size(), 3u);
        if (c.names_from_files) {
            // Program order, not alphabetical order, which would put bass first; the number in a
            // file name such as 1-bass.patch is not part of the name.
            EXPECT_EQ(bank.names, (std::vector<std::string>{"kick", "bass", "lead"}));
        } else {
            EXPECT_EQ(bank.names, (std::vector<std::string>{"program 0", "program 1", "program 2"}));
        }
    }
}

TEST(Bank, PutIntoATuneAndReadBackFromItsImage) {
    Bank bank = must_compile(example("demo.song"));
    TuneData tune = compile_example_song();
    // The bank's patches and globals already match this tune, so texts set here are what shows
    // that put_bank has an effect. The lone blank in the middle must come back as an entry of its
    // own.
    bank.texts = {"hh eh l ow", " ", "!w er l d"};
    put_bank(bank, tune);
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(encode_tune_image(tune, image, error)) << error;
    Bank back;
    ASSERT_TRUE(bank_from_image(image.data(), image.size(), back, error)) << error;
    EXPECT_EQ(back.patches, bank.patches);
    EXPECT_EQ(back.globals, bank.globals);
    EXPECT_EQ(back.texts, bank.texts);
}

TEST(Bank, SavedFormRoundTripsAndRefusesEveryCutAndDamage) {
    const Bank bank = must_compile(example("demo.song"));
    const std::vector<uint8_t> bytes = bank_to_bytes(bank);
    Bank back;
    std::string error;
    ASSERT_TRUE(bank_from_bytes(bytes.data(), bytes.size(), back, error)) << error;
    EXPECT_EQ(back.patches, bank.patches);
    EXPECT_EQ(back.globals, bank.globals);
    EXPECT_EQ(back.texts, bank.texts);
    EXPECT_EQ(back.names, bank.names);

    // Covers each proper prefix, from no bytes at all to all but the last.
    for (size_t cut = 0; cut < bytes.size(); ++cut)
        EXPECT_FALSE(bank_from_bytes(bytes.data(), cut, back, error)) << "cut at " << cut;
    // A single byte too many is refused as well: the saved form has to end exactly where its
    // content does.
    std::vector<uint8_t> longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(bank_from_bytes(longer.data(), longer.size(), back, error));

    // A named program whose table entry points past the block is never handed to a synthesizer.
    Bank damaged = bank;
    // Table entries are four bytes apart, so program 2's entry starts at byte 4 * 2 = 8. The
    // damage is done before saving, which leaves the length intact and the refusal to the reader.
    damaged.patches[4 * 2] = 0xF0;
    damaged.patches[4 * 2 + 1] = 0xFF;
    const std::vector<uint8_t> damaged_bytes = bank_to_bytes(damaged);
    EXPECT_FALSE(bank_from_bytes(damaged_bytes.data(), damaged_bytes.size(), back, error));
    // Naming the program shows that the bad entry was the cause, not some other check.
    EXPECT_NE(error.find("program 2"), std::string::npos) << error;
}

// The starter library's tour has no "patches" line: it draws every patch from the library by name,
// and so does a bank of it, its folder or one of the library's files (all of the library's patches).
TEST(Bank, StarterTourItsFolderAndALibraryFileAreBanks) {
    const std::string library = patch_library_directory();
    TuneData tour;
    std::string text, error;
    ASSERT_TRUE(read_text_file(library + "/tour.song", text, error)) << error;
    // Compiled directly from the text, as a reference that does not pass through compile_bank.
    ASSERT_TRUE(compile_song_text(text, library + "/tour.song", tour, error)) << error;
    for (const std::string& path : {library + "/tour.song", library}) {
        SCOPED_TRACE(path);
        const Bank bank = must_compile(path);
        EXPECT_EQ(bank.patches, tour.patches);
        EXPECT_EQ(bank.names[0], "kick");
        EXPECT_EQ(bank.names[12], "riser");
        EXPECT_EQ(bank.texts, (std::vector<std::string>{" ", "!drihft weyn !"}));  // text 0 the blank
    }
    const Bank files = must_compile(library + "/kick.patch");
    std::vector<std::string> expected;
    for (const auto& entry : std::filesystem::directory_iterator(library))
        if (entry.path().extension() == ".patch") expected.push_back(entry.path().stem().string());
    // directory_iterator gives files in no particular order, while the bank is expected to list
    // them sorted by name.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files.names, expected);
}

TEST(Bank, RefusesWhatDriftwaneTuneRefusesWithItsMessages) {
    const std::string dir = scratch_dir("bank_errors");
    std::filesystem::copy(example("patches"), dir + "/patches");
    write_text(dir + "/a.song", "patches patches\npattern p channel 1\n0 C4/2\nbar 0: p\n");
    write_text(dir + "/b.song", "patches patches\nbar 0: nowhere\n");
    write_text(dir + "/broken.bin", "not an image");
    // Sparse: the size is checked before anything is read.
    write_text(dir + "/huge.bin", "");
    // One byte over the limit. The messages below spell out 67108865, so they change with
    // bank_max_file_bytes.
    std::filesystem::resize_file(dir + "/huge.bin", bank_max_file_bytes + 1);
    write_text(dir + "/huge.song", "tempo 120\n");
    std::filesystem::resize_file(dir + "/huge.song", bank_max_file_bytes + 1);

    struct Case {
        std::string path;
        std::string message;
    };
    for (const Case& c : {Case{dir, "several song texts"}, Case{dir + "/b.song", "b.song:2"},
                          Case{dir + "/missing.song", "missing.song: no such file or directory"},
                          Case{dir + "/broken.bin", "broken.bin"},
                          Case{dir + "/huge.bin", "huge.bin: 67108865 bytes, larger than a bank file can be"},
                          Case{dir + "/huge.song", "huge.song: 67108865 bytes"}}) {
        Bank bank;
        std::string error;
        EXPECT_FALSE(compile_bank(c.path, bank, error)) << c.path;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.path << ": " << error;
    }
    Bank bank;
    std::string error;
    // The counterpart to the refusals: a.song compiles when named directly, so the folder was not
    // refused on its account.
    EXPECT_TRUE(compile_bank(dir + "/a.song", bank, error)) << error;
}

}  // namespace
