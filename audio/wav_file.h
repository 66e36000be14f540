// 16-bit PCM WAV files: a streaming writer (header patched on close), a one-call writer and a
// reader for tests and tools. The production itself never touches files; only the offline render,
// the deterministic capture and the tools do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/safe_file.h"

// A RIFF size field holds 32 bits: a file whose sound passes this is written as RF64 (its sizes in
// a ds64 chunk) when the writer is told the size at open, and refused otherwise.
inline constexpr uint64_t wav_riff_data_limit = 0xFFFFFFFFull - 36;

struct WavWriter {
    OutputFile out;
    uint64_t data_bytes = 0;
    bool rf64 = false;  // the header is RF64's: RIFF sizes in a ds64 chunk
    int channels = 2;
    int sample_rate = 44100;
    std::string error;  // "cannot write PATH: <reason>" after a failed open or close
};

// Opens the output (see platform/safe_file.h: an existing file is replaced only when the whole WAV
// has been written) and writes a header with zero sizes: 44 bytes, or 80 of RF64 when
// `expected_values` 16-bit values would pass wav_riff_data_limit. False when it cannot be created.
bool wav_writer_open(WavWriter& writer, const char* path, int channels = 2, int sample_rate = 44100,
                     uint64_t expected_values = 0);
// Appends `value_count` 16-bit values (interleaved; 2 per stereo sample). False once any write failed,
// or when a plain RIFF file would pass wav_riff_data_limit (the error then says so).
bool wav_writer_write(WavWriter& writer, const int16_t* values, size_t value_count);
// Patches the RIFF and data sizes and commits the file. False if any write failed on the way; then
// nothing of this run is left behind.
bool wav_writer_close(WavWriter& writer);
// Abandons the file: removes what this run created.
void wav_writer_discard(WavWriter& writer);

// Writes a whole file in one call; the reason of a failure goes to *error when given.
bool write_wav_file(const char* path, const int16_t* values, size_t value_count, int channels = 2,
                    int sample_rate = 44100, std::string* error = nullptr);

// The header of a file with `data_bytes` of sound: 44 bytes of RIFF, or with rf64 80 bytes of RF64
// (a ds64 chunk with the 64-bit sizes, and 0xFFFFFFFF in the 32-bit fields). Returns its size.
size_t make_wav_header(uint8_t header[80], int channels, int sample_rate, uint64_t data_bytes, bool rf64);

struct WavData {
    int channels = 0;
    int sample_rate = 0;
    int bits_per_sample = 0;
    std::vector<int16_t> values;  // interleaved
};

// Reads a 16-bit PCM WAV file, RIFF or RF64 (other chunks are skipped). False on anything else or a
// short file.
bool read_wav_file(const char* path, WavData& out);
