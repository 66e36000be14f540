// Renders a tune image through the real tune player and synthesizer at 44,100 Hz, converting as the
// audio output does (x 32,768, nearest, limited to +-32,600), into memory or a 16-bit stereo WAV.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Levels {
    int peak = 0;                   // largest absolute 16-bit value
    uint64_t limited_values = 0;    // values at the +-32,600 limit
    double rms_dbfs = -200.0;       // over both sides
};

// `samples` stereo samples from `start_sample` (the player's seek replays the earlier events without
// rendering, so notes struck before the start begin afresh there) into `pcm` (interleaved).
// Only the channels of `heard` (bit c for channel c + 1) reach the output: the others play on with
// their faders down, so every voice, phase and noise generator runs as in the whole mix and the
// renders of single channels add up to it (a stem).
bool render_image(const std::vector<uint8_t>& image, uint64_t start_sample, uint64_t samples,
                  std::vector<int16_t>& pcm, std::string& error, uint16_t heard = 0xFFFF);

Levels measure_levels(const int16_t* pcm, size_t values);
double peak_dbfs(int peak);

// By the output rule of platform/safe_file.h: a failure leaves no file and the old one as it was.
bool write_wav_atomically(const std::string& path, const std::vector<int16_t>& pcm, std::string& error);

struct RenderSummary {
    uint64_t samples = 0;
    Levels levels;
    double render_seconds = 0.0;    // wall-clock time of the player and synthesizer
};

bool render_tune_to_wav(const std::vector<uint8_t>& image, uint64_t start_sample, uint64_t samples,
                        const std::string& path, RenderSummary& summary, std::string& error);
