// Renders a tune image through the real tune player and synthesizer at 44,100 Hz into a 16-bit
// stereo WAV file, converting as the audio output does (x 32,768, nearest, limited to +-32,600).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RenderSummary {
    uint64_t samples = 0;           // stereo samples written
    int peak = 0;                   // largest absolute 16-bit value
    uint64_t limited_values = 0;    // values at the +-32,600 limit
    double rms_dbfs = -200.0;       // over the whole render, both sides
    double render_seconds = 0.0;    // wall-clock time of the player and synthesizer, file writing included
};

// Renders `samples` stereo samples from play_from(start_ms) into `path` (through a temporary file
// renamed at the end, so a failure leaves no file). A seek replays the earlier events without
// rendering, so notes struck before the start begin afresh there.
bool render_tune_to_wav(const std::vector<uint8_t>& image, uint32_t start_ms, uint64_t samples,
                        const std::string& path, RenderSummary& summary, std::string& error);
