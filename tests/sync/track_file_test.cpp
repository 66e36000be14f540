// Track files: the names sync players look for, the bytes they hold, and files the reader refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "sync/track_file.h"
#include "sync/track_set.h"

namespace {

// Each byte a file name cannot take becomes '-' and two uppercase hex digits: ':' is 0x3A, so
// "camera:x" gives "sync_camera-3Ax.track". Encoding goes byte by byte, so a two-byte UTF-8 letter
// gives two escapes. A slash stays and makes a subdirectory.
TEST(SyncTrackFile, NamesEncodeWhatAFileNameCannotHold) {
    const struct {
        const char* track;
        const char* file;
    } names[] = {
        {"camera:x", "sync_camera-3Ax.track"},
        {"tunnel:speed", "sync_tunnel-3Aspeed.track"},
        {"a b", "sync_a-20b.track"},
        {"fx/glow.strength_2", "sync_fx/glow.strength_2.track"},
        {"\xC3\xA9", "sync_-C3-A9.track"},
    };
    for (const auto& n : names) EXPECT_EQ(sync_track_file_name(n.track), n.file);
    // Because a slash separates directories, empty, "." and ".." components are refused, wherever
    // they stand. A dot inside a component, as in "fx/glow.strength_2", is fine.
    for (const char* bad : {"", "../x", "a//b", "/abs", "a/..", "a/./b"}) EXPECT_FALSE(sync_track_name_valid(bad)) << bad;
    EXPECT_TRUE(sync_track_name_valid("scene/camera:x"));
}

TEST(SyncTrackFile, BytesAreCountThenRowValueTypeLittleEndian) {
    const std::vector<uint8_t> bytes = sync_track_file_bytes({{1, 1.0f, SyncKeyType::linear}, {256, -2.0f, SyncKeyType::ramp}});
    // A four-byte count and nine bytes per key (row 4, value 4, type 1): 4 + 2 * 9 = 22 bytes.
    // -2.0f is 0xC0000000, so its only nonzero byte comes last.
    const std::vector<uint8_t> expected = {2, 0, 0, 0,                                   //
                                           1, 0, 0, 0, 0x00, 0x00, 0x80, 0x3F, 1,       //
                                           0, 1, 0, 0, 0x00, 0x00, 0x00, 0xC0, 3};
    EXPECT_EQ(bytes, expected);
    std::vector<SyncKey> keys;
    std::string error;
    ASSERT_TRUE(sync_parse_track_file(bytes.data(), bytes.size(), &keys, &error)) << error;
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[1].row, 256);
    EXPECT_EQ(keys[1].value, -2.0f);
    EXPECT_EQ(keys[1].type, SyncKeyType::ramp);
}

// Takes the count apart from the keys and does not compare them, so that a header can disagree
// with what follows it.
std::vector<uint8_t> file_of(uint32_t count, std::vector<std::vector<uint8_t>> keys) {
    std::vector<uint8_t> out = {static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8),
                                static_cast<uint8_t>(count >> 16), static_cast<uint8_t>(count >> 24)};
    for (auto& k : keys) out.insert(out.end(), k.begin(), k.end());
    return out;
}

TEST(SyncTrackFile, MalformedFilesAreRefusedWithTheirReason) {
    const std::vector<uint8_t> one = {5, 0, 0, 0, 0, 0, 0x80, 0x3F, 0};
    // Differs from the valid key only in its value, 0x7FC00000, a quiet NaN. bad_type differs only
    // in its last byte, 4, one past ramp.
    const std::vector<uint8_t> nan = {5, 0, 0, 0, 0, 0, 0xC0, 0x7F, 0};
    const std::vector<uint8_t> bad_type = {5, 0, 0, 0, 0, 0, 0x80, 0x3F, 4};
    // The two huge counts come without key bytes, so their size is wrong too; the expected reason
    // shows that the limit is tested first. The last entry repeats row 5: equal rows are refused
    // as well as falling ones.
    const struct {
        std::vector<uint8_t> bytes;
        const char* reason;
    } files[] = {
        {{1, 0}, "shorter than its key count"},
        {file_of(2, {one}), "its size does not match its key count"},
        {file_of(1, {one, one}), "its size does not match its key count"},
        {file_of(0x7FFFFFFF, {}), "more keys than a track may hold"},
        {file_of(0xFFFFFFFF, {}), "more keys than a track may hold"},
        {file_of(1, {bad_type}), "a key of unknown type"},
        {file_of(1, {nan}), "a key whose value is not a number"},
        {file_of(2, {one, one}), "its rows are not in ascending order"},
    };
    for (const auto& f : files) {
        std::vector<SyncKey> keys;
        std::string error;
        EXPECT_FALSE(sync_parse_track_file(f.bytes.data(), f.bytes.size(), &keys, &error));
        EXPECT_EQ(error, f.reason);
        // Holds even where the first key was good, as in the repeated row: a refused file hands
        // over no partial result.
        EXPECT_TRUE(keys.empty());
    }
}

TEST(SyncTrackFile, SavedTracksLoadBackAndBrokenFilesAreReported) {
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "sync_track_files";
    // An earlier run leaves its files here, among them the truncated one written below.
    std::filesystem::remove_all(dir);
    SyncTrackSet saved;
    sync_set_key(saved, static_cast<uint32_t>(sync_track_index(saved, "camera:x")), {4, 1.5f, SyncKeyType::smooth});
    sync_set_key(saved, static_cast<uint32_t>(sync_track_index(saved, "fx/glow")), {0, -3.0f, SyncKeyType::linear});
    sync_track_index(saved, "empty");
    std::string error;
    ASSERT_TRUE(sync_save_track_files(saved, dir.string(), &error)) << error;
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "sync_camera-3Ax.track"));
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "sync_fx" / "glow.track"));

    SyncTrackSet loaded;
    // The order differs from the saved set's, so keys must find their track by name, not by index.
    // "never_saved" has no file, which leaves it empty and is not a failure.
    for (const char* name : {"fx/glow", "camera:x", "empty", "never_saved"}) sync_track_index(loaded, name);
    std::vector<std::string> problems;
    ASSERT_TRUE(sync_load_track_files(loaded, dir.string(), &problems));
    EXPECT_EQ(sync_find_track(loaded, "camera:x")->keys.size(), 1u);
    EXPECT_EQ(sync_find_track(loaded, "fx/glow")->keys[0].value, -3.0f);
    EXPECT_TRUE(sync_find_track(loaded, "never_saved")->keys.empty());
    EXPECT_EQ(loaded.total_keys, 2u);

    const char one_key_short[] = {1, 0, 0, 0, 0};  // one key announced, one byte of it there
    // The temporary stream truncates the old file and closes at the end of this statement, so the
    // bytes are on file before the load. One key needs 4 + 9 = 13 bytes; here are 5.
    std::ofstream(dir / "sync_camera-3Ax.track", std::ios::binary).write(one_key_short, sizeof one_key_short);
    EXPECT_FALSE(sync_load_track_files(loaded, dir.string(), &problems));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("sync_camera-3Ax.track: its size does not match"), std::string::npos) << problems[0];
    // The key from the first load is gone: a broken file empties its track, while the other tracks
    // still load.
    EXPECT_TRUE(sync_find_track(loaded, "camera:x")->keys.empty());
    EXPECT_EQ(sync_find_track(loaded, "fx/glow")->keys.size(), 1u);
}

}  // namespace
