#include "song/patch_pitch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "synth/oscillator.h"
#include "synth/params.h"
#include "synth/rate_constants.h"

double written_key_hz(const PatchData& patch, int osc, int key, uint32_t sample_rate) {
    RateConstants rates;
    compute_rate_constants(rates, static_cast<int32_t>(sample_rate));
    Oscillator o{};
    o.note = static_cast<float>(key) + (patch.params[vp_transpose] - 64.0f);
    float p[osc_param_stride];
    for (int i = 0; i < osc_param_stride; ++i) p[i] = patch.params[vp_osc1_mode + osc * osc_param_stride + i];
    oscillator_set_parameters(o, p, rates);
    oscillator_update_increment(o, rates);
    // The phase is 32 bits wide: one cycle per 2^32 of increments.
    return static_cast<double>(o.increment) * sample_rate / 4294967296.0;
}

std::string written_pitch_warning(const PatchData& patch, uint32_t sample_rate) {
    bool tonal = false;
    for (int osc = 0; osc < 3; ++osc) {
        const int base = vp_osc1_mode + osc * osc_param_stride;
        const int mode = patch.params[base] & 7;
        if (mode < 1 || mode == 4 || mode > 5 || patch.params[base + 5] == 0) continue;  // off, noise, aux, silent
        tonal = true;
        // Oscillators at written pitch or above (an octave or two, as bells and bleeps are) are fine.
        if ((patch.params[vp_transpose] - 64) + (patch.params[base + 2] - 64) >= 12) return "";
    }
    if (!tonal) return "";
    for (const PatchRoute& r : patch.routes) {
        const int d = r.destination;
        // An envelope sweeping the pitch makes a drum: its pitch is the patch's own. (A vibrato from
        // an LFO does not excuse a wrong octave.)
        if (r.source != 8 && r.source != 9) continue;
        if (d == vp_transpose) return "";
        for (int osc = 0; osc < 3; ++osc)
            if (d == vp_osc1_mode + osc * osc_param_stride + 2 || d == vp_osc1_mode + osc * osc_param_stride + 3) return "";
    }
    int loudest = 0;
    for (int osc = 1; osc < 3; ++osc)
        if ((patch.params[vp_osc1_mode + osc * osc_param_stride] & 7) != 0 &&
            patch.params[vp_osc1_mode + osc * osc_param_stride + 5] > patch.params[vp_osc1_mode + loudest * osc_param_stride + 5])
            loudest = osc;
    // The transpose that brings the loudest oscillator's A4 to 440 Hz, whatever the patch's now.
    const double hz = written_key_hz(patch, loudest, 69, sample_rate);
    const long shift = hz > 0 ? std::lround(12.0 * std::log2(440.0 / hz)) : 12;
    const long suggested = std::clamp<long>(patch.params[vp_transpose] + shift, 0, 127);
    char text[256];
    std::snprintf(text, sizeof text,
                  "a written A4 sounds at %.1f Hz with transpose = %d; transpose = %ld makes written notes sound "
                  "(A4 = 440 Hz)",
                  hz, patch.params[vp_transpose], suggested);
    return text;
}
