// 16-bit PCM WAV files: a streaming writer (header patched on close), a one-call writer and a
// reader for tests and tools. The production itself never touches files; only the offline render,
// the deterministic capture and the tools do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

struct WavWriter {
    std::FILE* file = nullptr;
    uint32_t data_bytes = 0;
    int channels = 2;
    int sample_rate = 44100;
    bool failed = false;
};

// Creates (truncates) the file and writes a header with zero sizes. False when the file cannot be
// created.
bool wav_writer_open(WavWriter& writer, const char* path, int channels = 2, int sample_rate = 44100);
// Appends `value_count` 16-bit values (interleaved; 2 per stereo sample). False once any write failed.
bool wav_writer_write(WavWriter& writer, const int16_t* values, size_t value_count);
// Patches the RIFF and data sizes and closes the file. False if any write failed on the way.
bool wav_writer_close(WavWriter& writer);

// Writes a whole file in one call.
bool write_wav_file(const char* path, const int16_t* values, size_t value_count, int channels = 2,
                    int sample_rate = 44100);

struct WavData {
    int channels = 0;
    int sample_rate = 0;
    int bits_per_sample = 0;
    std::vector<int16_t> values;  // interleaved
};

// Reads a 16-bit PCM WAV file (other chunks are skipped). False on anything else or a short file.
bool read_wav_file(const char* path, WavData& out);
