#include "studio/offline_render.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

#include "audio/audio_output.h"
#include "audio/wav_file.h"
#include "music/tune_player.h"
#include "synth/synth.h"

bool render_image(const std::vector<uint8_t>& image, uint64_t start_sample, uint64_t samples,
                  std::vector<int16_t>& pcm, std::string& error, uint16_t heard) {
    const auto player = std::make_unique<TunePlayer>();
    tune_player_set_time_unit(*player, 44100);  // positions in samples
    if (start_sample > 0xFFFFFFFFull ||
        !tune_player_open(*player, image.data(), static_cast<uint32_t>(image.size()), 44100)) {
        error = "the tune player rejects the image";
        return false;
    }
    tune_player_play_from(*player, static_cast<uint32_t>(start_sample));
    for (int32_t c = 0; c < 16; ++c)
        if (!(heard & (1u << c))) synth_set_channel_gain(tune_player_synth(*player), c, 0.0f, 0);
    constexpr uint32_t chunk = 4096;
    std::vector<float> buffer(2 * chunk);
    pcm.resize(2 * samples);
    for (uint64_t done = 0; done < samples; done += chunk) {
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(chunk, samples - done));
        tune_player_render(*player, buffer.data(), n);
        audio_convert(buffer.data(), pcm.data() + 2 * done, 2 * n);
    }
    tune_player_close(*player);
    return true;
}

Levels measure_levels(const int16_t* pcm, size_t values) {
    Levels levels;
    double sum_squares = 0.0;
    for (size_t i = 0; i < values; ++i) {
        const int v = std::abs(static_cast<int>(pcm[i]));
        levels.peak = std::max(levels.peak, v);
        levels.limited_values += v >= audio_sample_limit;
        sum_squares += static_cast<double>(pcm[i]) * pcm[i];
    }
    if (values && sum_squares > 0) levels.rms_dbfs = 10.0 * std::log10(sum_squares / values / (32768.0 * 32768.0));
    return levels;
}

double peak_dbfs(int peak) { return peak ? 20.0 * std::log10(peak / 32768.0) : -200.0; }

bool write_wav_atomically(const std::string& path, const std::vector<int16_t>& pcm, std::string& error) {
    return write_wav_file(path.c_str(), pcm.data(), pcm.size(), 2, 44100, &error);
}

bool render_tune_to_wav(const std::vector<uint8_t>& image, uint64_t start_sample, uint64_t samples,
                        const std::string& path, RenderSummary& summary, std::string& error) {
    const auto started = std::chrono::steady_clock::now();
    std::vector<int16_t> pcm;
    if (!render_image(image, start_sample, samples, pcm, error)) return false;
    summary.render_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!write_wav_atomically(path, pcm, error)) return false;
    summary.samples = samples;
    summary.levels = measure_levels(pcm.data(), pcm.size());
    return true;
}
