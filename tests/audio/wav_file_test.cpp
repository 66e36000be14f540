/*
 * Checks the WAV writer and reader against each other and against exact bytes, so a mistake shared
 * by both cannot pass unseen. Files go to the test temp directory, where the tests read them back
 * raw, patch single fields or chunks, and hand them to the reader again.
 */
#include "audio/wav_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string temp_path(const char* name) { return std::string(::testing::TempDir()) + name; }

std::vector<uint8_t> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(WavFile, StreamedFileHasCanonicalHeaderAndRoundTrips) {
    const std::string path = temp_path("stream.wav");
    std::vector<int16_t> values;
    // The values run from -32768 to 4999 * 13 - 32768 = 32219, so the cast loses nothing.
    for (int i = 0; i < 5000; ++i) values.push_back(static_cast<int16_t>(i * 13 - 32768));
    WavWriter writer;
    ASSERT_TRUE(wav_writer_open(writer, path.c_str()));
    // Two appends, one larger than the writer's internal chunk, must come out in order.
    ASSERT_TRUE(wav_writer_write(writer, values.data(), 3001));
    // Counts are in 16-bit values, not stereo pairs: 3001 is odd, so this append begins with a
    // right-channel value.
    ASSERT_TRUE(wav_writer_write(writer, values.data() + 3001, values.size() - 3001));
    ASSERT_TRUE(wav_writer_close(writer));

    const std::vector<uint8_t> bytes = file_bytes(path);
    ASSERT_EQ(bytes.size(), 44u + 10000u);
    // The sizes are little-endian: 0x2710 is the 10000 data bytes and 0x2734 is 10036, the data
    // plus the 36 header bytes after the RIFF size field. 0xAC44 is 44100 Hz and 0x2B110 is 176400
    // bytes per second.
    const uint8_t expected_header[44] = {'R', 'I', 'F', 'F', 0x34, 0x27, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                         16, 0, 0, 0, 1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 0x02, 0,
                                         4, 0, 16, 0, 'd', 'a', 't', 'a', 0x10, 0x27, 0, 0};
    EXPECT_TRUE(std::equal(expected_header, expected_header + 44, bytes.begin()));
    EXPECT_EQ(bytes[44], 0x00);  // -32768 little-endian
    EXPECT_EQ(bytes[45], 0x80);

    WavData data;
    ASSERT_TRUE(read_wav_file(path.c_str(), data));
    EXPECT_EQ(data.channels, 2);
    EXPECT_EQ(data.sample_rate, 44100);
    EXPECT_EQ(data.values, values);
}

TEST(WavFile, ReaderSkipsUnknownChunksAndRejectsBrokenFiles) {
    const std::string path = temp_path("chunks.wav");
    const int16_t values[4] = {1, -2, 3, -4};
    ASSERT_TRUE(write_wav_file(path.c_str(), values, 4));
    std::vector<uint8_t> bytes = file_bytes(path);
    // Insert an odd-sized "LIST" chunk (padded to even) between "fmt " and "data".
    const uint8_t list[] = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    // Offset 36 is the 12-byte RIFF header plus the 24-byte "fmt " chunk. The chunk size says 3
    // without the pad byte, so a reader that ignores padding would look for "data" one byte early.
    bytes.insert(bytes.begin() + 36, list, list + sizeof list);
    auto write_bytes = [&](const std::vector<uint8_t>& b) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    };
    write_bytes(bytes);
    WavData data;
    ASSERT_TRUE(read_wav_file(path.c_str(), data));
    EXPECT_EQ(data.values, std::vector<int16_t>(values, values + 4));

    // Leaves 5 of the 8 data bytes.
    std::vector<uint8_t> truncated(bytes.begin(), bytes.end() - 3);  // data chunk claims more than is there
    write_bytes(truncated);
    EXPECT_FALSE(read_wav_file(path.c_str(), data));
    // Starts again from a whole file, so that the sample width is the one thing wrong with it.
    write_wav_file(path.c_str(), values, 4);
    std::vector<uint8_t> eight_bit = file_bytes(path);
    // Offset 34 is the low byte of the bits-per-sample field.
    eight_bit[34] = 8;
    write_bytes(eight_bit);
    EXPECT_FALSE(read_wav_file(path.c_str(), data));
    EXPECT_FALSE(read_wav_file(temp_path("does_not_exist.wav").c_str(), data));
}

TEST(WavFile, OpenFailsForAnUnwritablePath) {
    WavWriter writer;
    EXPECT_FALSE(wav_writer_open(writer, "/nonexistent-dir/x.wav"));
    // With no values to write, the failure can come only from the writer not being open.
    EXPECT_FALSE(wav_writer_write(writer, nullptr, 0));
}

}  // namespace
