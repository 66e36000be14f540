/*
 * Runs a tune image through a tune player made for the one call, hands the sound to a sink in
 * 16-bit chunks, and turns gathered levels into dBFS figures. render_image is render_image_to with
 * a sink that appends to a vector. Metering has two steps: level_meter_add gathers peak, limited
 * count and sum of squares over any number of calls, and level_meter_levels works out the result.
 */
#include "studio/offline_render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "audio/audio_output.h"
#include "audio/wav_file.h"
#include "music/tune_player.h"
#include "synth/synth.h"

bool render_image_to(const std::vector<uint8_t>& image, uint64_t start_sample, uint64_t samples, const PcmSink& sink,
                     SynthChannelLevels* channels, std::string& error, uint16_t heard) {
    const auto player = std::make_unique<TunePlayer>();
    tune_player_set_time_unit(*player, 44100);  // positions in samples
    // The player takes its start as a 32-bit sample, so a later start is refused here before the
    // cast below could cut it short.
    if (start_sample > 0xFFFFFFFFull ||
        !tune_player_open(*player, image.data(), static_cast<uint32_t>(image.size()), 44100)) {
        error = "the tune player rejects the image";
        return false;
    }
    tune_player_play_from(*player, static_cast<uint32_t>(start_sample));
    if (channels) {
        channels->limit = audio_sample_limit / 32768.0f;
        synth_set_channel_levels(tune_player_synth(*player), channels);
    }
    // Bit c of `heard` is channel c counted from 0, and a clear bit sets that channel's gain to
    // zero: 0x0003 leaves only the first two sounding.
    for (int32_t c = 0; c < 16; ++c)
        if (!(heard & (1u << c))) synth_set_channel_gain(tune_player_synth(*player), c, 0.0f, 0);
    constexpr uint32_t chunk = render_chunk_samples;
    std::vector<float> buffer(2 * chunk);
    std::vector<int16_t> pcm(2 * chunk);
    bool ok = true;
    for (uint64_t done = 0; done < samples && ok; done += chunk) {
        // The last chunk is cut to what remains: 10,000 samples go out as 4,096, 4,096 and 1,808,
        // with twice as many values, left and right.
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(chunk, samples - done));
        tune_player_render(*player, buffer.data(), n);
        audio_convert(buffer.data(), pcm.data(), 2 * n);
        ok = sink(pcm.data(), 2 * n);
    }
    if (channels) synth_set_channel_levels(tune_player_synth(*player), nullptr);
    tune_player_close(*player);
    if (!ok) error = "the output stopped the render";
    return ok;
}

bool render_image(const std::vector<uint8_t>& image, uint64_t start_sample, uint64_t samples,
                  std::vector<int16_t>& pcm, std::string& error, uint16_t heard) {
    pcm.clear();
    pcm.reserve(2 * samples);
    return render_image_to(
        image, start_sample, samples,
        [&](const int16_t* values, size_t count) {
            pcm.insert(pcm.end(), values, values + count);
            return true;
        },
        nullptr, error, heard);
}

void level_meter_add(LevelMeter& meter, const int16_t* pcm, size_t values) {
    // Squares of 16-bit values are integers of at most 2^30, so up to 2^23 of them sum exactly in
    // double and in 64-bit integers alike: the integer sum vectorises and gives the same total.
    constexpr size_t exact_values = size_t{1} << 23;
    int peak = meter.peak;
    uint64_t limited = 0;
    double sum_squares = 0.0;
    if (values <= exact_values) {
        int64_t sum = 0;
        for (size_t i = 0; i < values; ++i) {
            const int v = std::abs(static_cast<int>(pcm[i]));
            peak = std::max(peak, v);
            limited += v >= audio_sample_limit;
            sum += v * v;
        }
        sum_squares = static_cast<double>(sum);
    } else {
        for (size_t i = 0; i < values; ++i) {
            const int v = std::abs(static_cast<int>(pcm[i]));
            peak = std::max(peak, v);
            limited += v >= audio_sample_limit;
            sum_squares += static_cast<double>(pcm[i]) * pcm[i];
        }
    }
    meter.peak = peak;
    meter.limited_values += limited;
    meter.sum_squares += sum_squares;
    meter.values += values;
}

Levels level_meter_levels(const LevelMeter& meter) {
    Levels levels;
    levels.peak = meter.peak;
    levels.limited_values = meter.limited_values;
    // An empty or all-zero meter keeps the default -200 dBFS, since the logarithm of zero is not
    // finite. Values all at 16,384 have a mean square of a quarter of full scale, about -6.02
    // dBFS.
    if (meter.values && meter.sum_squares > 0)
        levels.rms_dbfs = 10.0 * std::log10(meter.sum_squares / meter.values / (32768.0 * 32768.0));
    return levels;
}

Levels channel_levels(const SynthChannelLevels& levels, int channel) {
    Levels out;
    // Channel peaks are linear with 1 as full scale: 0.5 becomes 16,384, and anything from 1.0 up
    // is held at 32,767.
    out.peak = static_cast<int>(std::min(32767.0, std::nearbyint(levels.peak[channel] * 32768.0)));
    out.limited_values = levels.limited[channel];
    // These squares are already relative to full scale, so the division by 32,768 squared is not
    // needed here.
    if (levels.values && levels.sum_squares[channel] > 0)
        out.rms_dbfs = 10.0 * std::log10(levels.sum_squares[channel] / levels.values);
    return out;
}

Levels measure_levels(const int16_t* pcm, size_t values) {
    LevelMeter meter;
    level_meter_add(meter, pcm, values);
    return level_meter_levels(meter);
}

double peak_dbfs(int peak) { return peak ? 20.0 * std::log10(peak / 32768.0) : -200.0; }

bool write_wav_atomically(const std::string& path, const std::vector<int16_t>& pcm, std::string& error) {
    return write_wav_file(path.c_str(), pcm.data(), pcm.size(), 2, 44100, &error);
}
