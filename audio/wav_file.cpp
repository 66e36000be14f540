/*
 * Turns 16-bit samples into WAV files and back, building each number from single bytes so that the
 * host's byte order does not matter. A writer is opened with a provisional header, fed in as many
 * calls as needed, then closed, which rebuilds the header from the running byte count and writes
 * it over the first one. The choice between RIFF and RF64 is fixed at open, so both headers have
 * the same length and the sound never has to move. The reader loads the whole file into memory,
 * then walks its chunks up to the sound.
 */
#include "audio/wav_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

void put_u16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void put_u32(uint8_t* p, uint32_t v) {
    put_u16(p, v & 0xFFFF);
    put_u16(p + 2, v >> 16);
}
uint32_t get_u16(const uint8_t* p) { return p[0] | (p[1] << 8); }
uint32_t get_u32(const uint8_t* p) { return get_u16(p) | (get_u16(p + 2) << 16); }

void put_u64(uint8_t* p, uint64_t v) {
    put_u32(p, static_cast<uint32_t>(v));
    put_u32(p + 4, static_cast<uint32_t>(v >> 32));
}
uint64_t get_u64(const uint8_t* p) { return get_u32(p) | (static_cast<uint64_t>(get_u32(p + 4)) << 32); }

}  // namespace

size_t make_wav_header(uint8_t header[80], int channels, int sample_rate, uint64_t data_bytes, bool rf64) {
    // Bytes in one sample frame: stereo gives 4, and at 44,100 Hz a byte rate of 176,400.
    const uint32_t block_align = static_cast<uint32_t>(channels) * 2;
    const size_t ds64 = rf64 ? 36 : 0;  // the ds64 chunk: 8 bytes of head, 28 of sizes
    uint8_t* p = header;
    std::memcpy(p, rf64 ? "RF64" : "RIFF", 4);
    // The RIFF size leaves out the first 8 bytes of the file, so 1,000 bytes of sound give 1,036.
    put_u32(p + 4, rf64 ? 0xFFFFFFFFu : static_cast<uint32_t>(36 + data_bytes));
    std::memcpy(p + 8, "WAVE", 4);
    p += 12;
    if (rf64) {
        std::memcpy(p, "ds64", 4);
        put_u32(p + 4, 28);
        put_u64(p + 8, 36 + ds64 + data_bytes);  // the RIFF size
        put_u64(p + 16, data_bytes);
        put_u64(p + 24, data_bytes / block_align);  // sample frames
        put_u32(p + 32, 0);                          // no table of other chunk sizes
        // Moving past ds64 lets the offsets below serve both header forms.
        p += ds64;
    }
    std::memcpy(p, "fmt ", 4);
    put_u32(p + 4, 16);
    put_u16(p + 8, 1);  // PCM
    put_u16(p + 10, static_cast<uint32_t>(channels));
    put_u32(p + 12, static_cast<uint32_t>(sample_rate));
    put_u32(p + 16, static_cast<uint32_t>(sample_rate) * block_align);
    put_u16(p + 20, block_align);
    put_u16(p + 22, 16);
    std::memcpy(p + 24, "data", 4);
    put_u32(p + 28, rf64 ? 0xFFFFFFFFu : static_cast<uint32_t>(data_bytes));
    return 44 + ds64;
}

bool wav_writer_open(WavWriter& writer, const char* path, int channels, int sample_rate, uint64_t expected_values) {
    writer = WavWriter{};
    writer.channels = channels;
    writer.sample_rate = sample_rate;
    // The limit is in bytes and a value takes two: 2,147,483,629 values still fit RIFF, one more
    // selects RF64. The default of 0 selects RIFF.
    writer.rf64 = expected_values > wav_riff_data_limit / 2;
    if (!output_file_open(writer.out, path, writer.error)) return false;
    uint8_t header[80];
    const size_t size = make_wav_header(header, channels, sample_rate, 0, writer.rf64);
    if (output_file_write(writer.out, header, size)) return true;
    output_file_commit(writer.out, writer.error);  // fails, removes the file and says why
    return false;
}

bool wav_writer_write(WavWriter& writer, const int16_t* values, size_t value_count) {
    if (!writer.out.file || writer.out.error) return false;
    // Little-endian on disk whatever the host: convert through a small stack buffer.
    uint8_t bytes[4096];
    // Checked for the whole request before any of it is written. The error set here makes later
    // writes return false and close skip the header patch.
    if (!writer.rf64 && writer.data_bytes + 2ull * value_count > wav_riff_data_limit) {
        writer.out.error = EFBIG;
        writer.error = "cannot write " + writer.out.path +
                       ": more than 4 GiB of sound does not fit a RIFF WAV file (render a shorter part)";
        return false;
    }
    while (value_count > 0) {
        // At most 2,048 values a turn: 5,000 go out as 2,048, 2,048 and 904.
        const size_t n = value_count < sizeof bytes / 2 ? value_count : sizeof bytes / 2;
        for (size_t i = 0; i < n; ++i) put_u16(bytes + 2 * i, static_cast<uint16_t>(values[i]));
        if (!output_file_write(writer.out, bytes, 2 * n)) return false;
        writer.data_bytes += 2 * n;
        values += n;
        value_count -= n;
    }
    return true;
}

bool wav_writer_close(WavWriter& writer) {
    if (!writer.out.file) return false;
    uint8_t header[80];
    const size_t size = make_wav_header(header, writer.channels, writer.sample_rate, writer.data_bytes, writer.rf64);
    // A target written in place that cannot seek (a pipe) keeps the header with zero sizes. The seek
    // flushes: its failure is the write's.
    if (!writer.out.error) {
        // Cleared first, so an ESPIPE left by an earlier call cannot pass for this seek's failure.
        errno = 0;
        if (std::fseek(writer.out.file, 0, SEEK_SET) == 0) output_file_write(writer.out, header, size);
        else if (errno != ESPIPE) writer.out.error = errno ? errno : EIO;
    }
    // Copied before the commit, which is handed the same string for its own message.
    const std::string reason = writer.error;
    if (output_file_commit(writer.out, writer.error)) return true;
    if (!reason.empty()) writer.error = reason;  // the size limit says more than "file too large"
    return false;
}

void wav_writer_discard(WavWriter& writer) { output_file_discard(writer.out); }

bool write_wav_file(const char* path, const int16_t* values, size_t value_count, int channels, int sample_rate,
                    std::string* error) {
    WavWriter writer;
    // The write's result can be ignored because a failed write also makes close return false.
    if (wav_writer_open(writer, path, channels, sample_rate)) wav_writer_write(writer, values, value_count);
    if (writer.out.file && wav_writer_close(writer)) return true;
    if (error) *error = writer.error;
    return false;
}

bool read_wav_file(const char* path, WavData& out) {
    out = WavData{};
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(file);

    const bool rf64 = bytes.size() >= 4 && std::memcmp(bytes.data(), "RF64", 4) == 0;
    if (bytes.size() < 12 || (!rf64 && std::memcmp(bytes.data(), "RIFF", 4) != 0) ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return false;
    bool have_format = false;
    uint64_t rf64_data = 0;
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const uint8_t* id = bytes.data() + at;
        uint64_t size = get_u32(id + 4);
        // The bounds are tested before the 64-bit sound size is read, 8 bytes into the chunk's
        // body.
        if (rf64 && std::memcmp(id, "ds64", 4) == 0 && size >= 28 && at + 8 + 28 <= bytes.size())
            rf64_data = get_u64(id + 16);
        // The real size comes from ds64, which therefore has to precede the data chunk.
        if (rf64 && std::memcmp(id, "data", 4) == 0 && size == 0xFFFFFFFFu) size = rf64_data;
        const size_t body = at + 8;
        // The loop condition keeps body within the file, so this subtraction cannot wrap, while
        // adding a huge 64-bit size to body could.
        if (size > bytes.size() - body) return false;
        if (std::memcmp(id, "fmt ", 4) == 0) {
            if (size < 16 || get_u16(id + 8) != 1) return false;
            out.channels = static_cast<int>(get_u16(id + 10));
            out.sample_rate = static_cast<int>(get_u32(id + 12));
            out.bits_per_sample = static_cast<int>(get_u16(id + 22));
            if (out.bits_per_sample != 16 || out.channels < 1) return false;
            have_format = true;
        } else if (std::memcmp(id, "data", 4) == 0) {
            if (!have_format) return false;
            // An odd last byte is dropped: 7 bytes give 3 values.
            out.values.resize(size / 2);
            for (size_t i = 0; i < out.values.size(); ++i)
                out.values[i] = static_cast<int16_t>(get_u16(bytes.data() + body + 2 * i));
            return true;
        }
        // A 5-byte chunk at 12 has its body at 20 and the next chunk at 26.
        at = body + size + (size & 1);  // chunks are padded to even sizes
    }
    // No data chunk was found, though out may already hold the format fields.
    return false;
}
