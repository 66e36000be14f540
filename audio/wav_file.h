// 16-bit PCM WAV files: a streaming writer (header patched on close), a one-call writer and a
// reader for tests and tools. The production itself never touches files; only the offline render,
// the deterministic capture and the tools do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/safe_file.h"

struct WavWriter {
    OutputFile out;
    uint32_t data_bytes = 0;
    int channels = 2;
    int sample_rate = 44100;
    std::string error;  // "cannot write PATH: <reason>" after a failed open or close
};

// Opens the output (see platform/safe_file.h: an existing file is replaced only when the whole WAV
// has been written) and writes a header with zero sizes. False when it cannot be created.
bool wav_writer_open(WavWriter& writer, const char* path, int channels = 2, int sample_rate = 44100);
// Appends `value_count` 16-bit values (interleaved; 2 per stereo sample). False once any write failed.
bool wav_writer_write(WavWriter& writer, const int16_t* values, size_t value_count);
// Patches the RIFF and data sizes and commits the file. False if any write failed on the way; then
// nothing of this run is left behind.
bool wav_writer_close(WavWriter& writer);
// Abandons the file: removes what this run created.
void wav_writer_discard(WavWriter& writer);

// Writes a whole file in one call; the reason of a failure goes to *error when given.
bool write_wav_file(const char* path, const int16_t* values, size_t value_count, int channels = 2,
                    int sample_rate = 44100, std::string* error = nullptr);

struct WavData {
    int channels = 0;
    int sample_rate = 0;
    int bits_per_sample = 0;
    std::vector<int16_t> values;  // interleaved
};

// Reads a 16-bit PCM WAV file (other chunks are skipped). False on anything else or a short file.
bool read_wav_file(const char* path, WavData& out);
