/*
 * Measures the loudness of stereo 16-bit samples with libebur128 plus a separate true-peak meter,
 * and formats the results with the channel levels as a text report. A meter is opened, fed chunk
 * by chunk and finished, which also frees its state. In a build without the library these steps do
 * nothing and the report says so.
 */
#include "studio/mix_report.h"

#include <cmath>
#include <cstdio>

#if DRIFTWANE_HAVE_EBUR128
#include <ebur128.h>
#endif

namespace {

std::string line_of(const char* name, const Levels& l) {
    char text[160];
    std::snprintf(text, sizeof text, "  %-6s peak %6.1f dBFS  RMS %6.1f dBFS  %llu values at the limit\n", name,
                  peak_dbfs(l.peak), l.rms_dbfs, static_cast<unsigned long long>(l.limited_values));
    return text;
}

}  // namespace

void loudness_meter_open(LoudnessMeter& meter, uint32_t sample_rate) {
#if DRIFTWANE_HAVE_EBUR128
    meter.state = ebur128_init(2, sample_rate, EBUR128_MODE_I | EBUR128_MODE_LRA);
    true_peak_meter_open(meter.true_peak, sample_rate);
#else
    (void)sample_rate;
    meter.state = nullptr;
#endif
}

void loudness_meter_add(LoudnessMeter& meter, const int16_t* pcm, size_t values) {
#if DRIFTWANE_HAVE_EBUR128
    auto* state = static_cast<ebur128_state*>(meter.state);
    // libebur128 counts frames, a left and right value each: 1024 values are 512 frames.
    if (state && ebur128_add_frames_short(state, pcm, values / 2) != EBUR128_SUCCESS) {
        // Also sets the local `state` to null, so the true-peak meter is skipped for this chunk
        // and for those that follow.
        ebur128_destroy(&state);
        meter.state = nullptr;  // measured as not measured
    }
    if (state) true_peak_meter_add(meter.true_peak, pcm, values);
#else
    (void)meter;
    (void)pcm;
    (void)values;
#endif
}

Loudness loudness_meter_finish(LoudnessMeter& meter) {
    Loudness out;
#if DRIFTWANE_HAVE_EBUR128
    auto* state = static_cast<ebur128_state*>(meter.state);
    double peak = 0.0;
    // Finished before the state is checked, so the true-peak meter is closed even when the
    // loudness state is gone.
    const bool peak_measured = true_peak_meter_finish(meter.true_peak, peak);
    // Also the way out of a second call, since the first leaves the state null.
    if (!state) return out;
    out.measured = ebur128_loudness_global(state, &out.integrated_lufs) == EBUR128_SUCCESS &&
                   ebur128_loudness_range(state, &out.range_lu) == EBUR128_SUCCESS && peak_measured;
    // A peak of 0.5 gives about -6.0 dBTP. Silence has no logarithm, so -200 is reported for it.
    out.true_peak_dbtp = peak > 0 ? 20.0 * std::log10(peak) : -200.0;
    ebur128_destroy(&state);
    meter.state = nullptr;
#else
    (void)meter;
#endif
    return out;
}

Loudness measure_loudness(const std::vector<int16_t>& pcm, uint32_t sample_rate) {
    LoudnessMeter meter;
    loudness_meter_open(meter, sample_rate);
    loudness_meter_add(meter, pcm.data(), pcm.size());
    return loudness_meter_finish(meter);
}

std::string mix_report(const std::vector<ChannelLevels>& channels, const Levels& mix, const Loudness& loudness) {
    std::string out = "mix report:\n";
    for (const ChannelLevels& c : channels) {
        const std::string name = "ch " + std::to_string(c.channel);
        out += line_of(name.c_str(), c.levels);
    }
    out += line_of("mix", mix);
    char text[200];
    // Integrated loudness comes out as minus infinity when no block passes the measurement's gate,
    // as in silence; the true peak is still worth printing then.
    if (loudness.measured && std::isfinite(loudness.integrated_lufs))
        std::snprintf(text, sizeof text, "  loudness %.1f LUFS integrated, range %.1f LU, true peak %.1f dBTP\n",
                      loudness.integrated_lufs, loudness.range_lu, loudness.true_peak_dbtp);
    else if (loudness.measured)
        std::snprintf(text, sizeof text, "  loudness: too quiet or too short to measure, true peak %.1f dBTP\n",
                      loudness.true_peak_dbtp);
    else
        std::snprintf(text, sizeof text, "  loudness: not measured (this build has no libebur128)\n");
    return out + text;
}
