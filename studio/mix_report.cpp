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

Loudness measure_loudness(const std::vector<int16_t>& pcm, uint32_t sample_rate) {
    Loudness out;
#if DRIFTWANE_HAVE_EBUR128
    ebur128_state* state = ebur128_init(2, sample_rate, EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK);
    if (!state) return out;
    if (ebur128_add_frames_short(state, pcm.data(), pcm.size() / 2) == EBUR128_SUCCESS) {
        double peak_left = 0, peak_right = 0;
        out.measured = ebur128_loudness_global(state, &out.integrated_lufs) == EBUR128_SUCCESS &&
                       ebur128_loudness_range(state, &out.range_lu) == EBUR128_SUCCESS &&
                       ebur128_true_peak(state, 0, &peak_left) == EBUR128_SUCCESS &&
                       ebur128_true_peak(state, 1, &peak_right) == EBUR128_SUCCESS;
        const double peak = std::fmax(peak_left, peak_right);
        out.true_peak_dbtp = peak > 0 ? 20.0 * std::log10(peak) : -200.0;
    }
    ebur128_destroy(&state);
#else
    (void)pcm;
    (void)sample_rate;
#endif
    return out;
}

std::string mix_report(const std::vector<ChannelLevels>& channels, const Levels& mix, const Loudness& loudness) {
    std::string out = "mix report:\n";
    for (const ChannelLevels& c : channels) {
        const std::string name = "ch " + std::to_string(c.channel);
        out += line_of(name.c_str(), c.levels);
    }
    out += line_of("mix", mix);
    char text[200];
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
