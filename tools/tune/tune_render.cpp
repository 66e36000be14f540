/*
 * Plays a tune image through the tune player and writes the result as a 44100 Hz stereo WAV file,
 * measuring levels on the way. Each chunk is rendered as floats, converted to 16-bit values,
 * metered and written, so the figures describe exactly the values handed to the writer.
 */
#include "tools/tune/tune_render.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

#include "audio/audio_output.h"
#include "audio/wav_file.h"
#include "music/tune_player.h"

bool render_tune_to_wav(const std::vector<uint8_t>& image, uint32_t start_ms, uint64_t samples,
                        const std::string& path, RenderSummary& summary, std::string& error) {
    const auto player = std::make_unique<TunePlayer>();
    // Makes one time unit a millisecond, which is what lets start_ms go straight to
    // tune_player_play_from.
    tune_player_set_time_unit(*player, 1000);
    if (!tune_player_open(*player, image.data(), static_cast<uint32_t>(image.size()), 44100)) {
        error = "the tune player rejects the image";
        return false;
    }
    tune_player_play_from(*player, start_ms);

    WavWriter writer;
    if (!wav_writer_open(writer, path.c_str(), 2, 44100)) {
        error = writer.error;
        tune_player_close(*player);
        return false;
    }
    constexpr uint32_t chunk = 4096;
    std::vector<float> buffer(2 * chunk);
    std::vector<int16_t> values(2 * chunk);
    // Reset only once player and file are open; an earlier failure leaves the caller's summary
    // untouched.
    summary = RenderSummary{};
    double sum_squares = 0.0;
    bool ok = true;
    const auto started = std::chrono::steady_clock::now();
    for (uint64_t done = 0; done < samples && ok; done += chunk) {
        // `samples` counts stereo pairs, hence 2 * n values. For 10000 the chunks are 4096, 4096
        // and 1808.
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(chunk, samples - done));
        tune_player_render(*player, buffer.data(), n);
        audio_convert(buffer.data(), values.data(), 2 * n);
        for (uint32_t i = 0; i < 2 * n; ++i) {
            // Widening to int first matters, as the magnitude of -32768 does not fit in 16 bits.
            const int v = std::abs(static_cast<int>(values[i]));
            summary.peak = std::max(summary.peak, v);
            summary.limited_values += v >= audio_sample_limit;
            sum_squares += static_cast<double>(values[i]) * values[i];
        }
        ok = wav_writer_write(writer, values.data(), 2 * n);
    }
    tune_player_close(*player);
    summary.render_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!wav_writer_close(writer)) {
        error = writer.error;
        return false;
    }
    summary.samples = samples;
    // Silence or zero length keeps the default, avoiding log10(0) and a division by zero. A
    // constant 16384 gives about -6.02 dB.
    if (samples && sum_squares > 0)
        summary.rms_dbfs = 10.0 * std::log10(sum_squares / (2.0 * samples) / (32768.0 * 32768.0));
    return true;
}
