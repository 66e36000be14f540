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

// Past 4 GiB of sound the 32-bit sizes cannot hold the length: the header becomes RF64's, with the
// sizes in a ds64 chunk, and a writer not told the size refuses to go past the limit.
TEST(WavFile, LongSoundIsWrittenAsRf64OrRefused) {
    uint8_t header[80];
    const uint64_t five_gib = 5ull << 30;
    ASSERT_EQ(make_wav_header(header, 2, 44100, five_gib, true), 80u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(header), 4), "RF64");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(header + 12), 4), "ds64");
    const auto u32 = [&](int at) { return header[at] | header[at + 1] << 8 | header[at + 2] << 16 | uint32_t(header[at + 3]) << 24; };
    const auto u64 = [&](int at) { return u32(at) | uint64_t(u32(at + 4)) << 32; };
    EXPECT_EQ(u32(4), 0xFFFFFFFFu);
    EXPECT_EQ(u64(20), 72 + five_gib);   // RIFF size: everything after its own 8 bytes
    EXPECT_EQ(u64(28), five_gib);        // data size
    EXPECT_EQ(u64(36), five_gib / 4);    // stereo 16-bit sample frames
    EXPECT_EQ(std::string(reinterpret_cast<char*>(header + 72), 4), "data");
    EXPECT_EQ(u32(76), 0xFFFFFFFFu);
    EXPECT_EQ(make_wav_header(header, 2, 44100, 1000, false), 44u);

    // A writer told of more than 4 GiB writes RF64 from the start; it reads back like any other.
    const std::string path = temp_path("long.wav");
    const int16_t values[6] = {1, -2, 3, -4, 5, -6};
    WavWriter writer;
    ASSERT_TRUE(wav_writer_open(writer, path.c_str(), 2, 44100, (wav_riff_data_limit / 2) + 2));
    ASSERT_TRUE(wav_writer_write(writer, values, 6));
    ASSERT_TRUE(wav_writer_close(writer));
    const std::vector<uint8_t> bytes = file_bytes(path);
    ASSERT_EQ(bytes.size(), 80u + 12u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RF64");
    WavData data;
    ASSERT_TRUE(read_wav_file(path.c_str(), data));
    EXPECT_EQ(data.values, std::vector<int16_t>(values, values + 6));

    // Not told: the write that would pass the limit fails, says why, and leaves no file.
    const std::string refused = temp_path("refused.wav");
    std::remove(refused.c_str());
    ASSERT_TRUE(wav_writer_open(writer, refused.c_str()));
    writer.data_bytes = wav_riff_data_limit - 8;  // as after 4 GiB of values
    EXPECT_FALSE(wav_writer_write(writer, values, 6));
    EXPECT_FALSE(wav_writer_close(writer));
    EXPECT_NE(writer.error.find("4 GiB"), std::string::npos) << writer.error;
    EXPECT_FALSE(std::ifstream(refused).good());
}

}  // namespace
