// Renders a tune image through the real tune player and synthesizer at 44,100 Hz, converting as the
// audio output does (x 32,768, nearest, limited to +-32,600), a chunk at a time into a sink: what is
// rendered is written and metered as it comes, never held whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct SynthChannelLevels;

struct Levels {
    int peak = 0;                   // largest absolute 16-bit value
    uint64_t limited_values = 0;    // values at the +-32,600 limit
    double rms_dbfs = -200.0;       // over both sides
};

// Levels of 16-bit values added a chunk at a time.
struct LevelMeter {
    int peak = 0;
    uint64_t limited_values = 0;
    uint64_t values = 0;
    double sum_squares = 0.0;
};
void level_meter_add(LevelMeter& meter, const int16_t* pcm, size_t values);
Levels level_meter_levels(const LevelMeter& meter);

// The most stereo samples the sink is handed at once.
inline constexpr uint32_t render_chunk_samples = 4096;

// Takes each rendered chunk (interleaved 16-bit values); false stops the render.
using PcmSink = std::function<bool(const int16_t* values, size_t count)>;

// `samples` stereo samples from `start_sample` (the player's seek replays the earlier events without
// rendering, so notes struck before the start begin afresh there) into `sink`. With `channels` the
// synthesizer adds each channel strip's output into it as it renders (its limit is set here to the
// output limit). False with the reason when the player rejects the image or the sink stops.
bool render_image_to(const std::vector<uint8_t>& image, uint64_t start_sample, uint64_t samples, const PcmSink& sink,
                     SynthChannelLevels* channels, std::string& error);
// The same into memory (tests and short renders).
bool render_image(const std::vector<uint8_t>& image, uint64_t start_sample, uint64_t samples,
                  std::vector<int16_t>& pcm, std::string& error);

// Channel c's levels from the synthesizer's channel levels, on the 16-bit scale of the output.
Levels channel_levels(const SynthChannelLevels& levels, int channel);

Levels measure_levels(const int16_t* pcm, size_t values);
double peak_dbfs(int peak);

// By the output rule of platform/safe_file.h: a failure leaves no file and the old one as it was.
bool write_wav_atomically(const std::string& path, const std::vector<int16_t>& pcm, std::string& error);
