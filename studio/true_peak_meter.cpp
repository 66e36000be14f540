#include "studio/true_peak_meter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#if DRIFTWANE_HAVE_EBUR128
#include <ebur128.h>
#endif

namespace {

constexpr uint32_t screen_block = 16;    // frames judged at once
constexpr uint32_t longest_memory = 512;  // a filter reaching further back is not screened
constexpr int16_t probe = 16384;

#if DRIFTWANE_HAVE_EBUR128

// The larger of both sides' true peak over the frames of the last add.
double last_peak(ebur128_state* state) {
    double left = 0.0, right = 0.0;
    ebur128_prev_true_peak(state, 0, &left);
    ebur128_prev_true_peak(state, 1, &right);
    return std::max(left, right);
}

// The library's 4x oversampler below 96 kHz, as it documents it: a 49-tap Hann-windowed sinc in four
// phases. Each phase's gain is the sum of its coefficients' magnitudes; per delay, the largest
// coefficient over the phases is what an impulse shows.
struct FilterModel {
    double phase_gain[4] = {};
    double delay_peak[13] = {};
    double coefficient[4][13] = {};  // magnitudes, per phase and delay
};

FilterModel oversampler_model() {
    constexpr int taps = 49, factor = 4;
    const double pi = std::acos(-1.0);
    FilterModel model;
    for (int j = 0; j < taps; ++j) {
        const double m = j - (taps - 1) / 2.0;
        double c = std::fabs(m) > 1e-6 ? std::sin(m * pi / factor) / (m * pi / factor) : 1.0;
        c *= 0.5 * (1.0 - std::cos(2.0 * pi * j / (taps - 1)));
        if (std::fabs(c) <= 1e-6) continue;
        model.phase_gain[j % factor] += std::fabs(c);
        model.coefficient[j % factor][j / factor] = std::fabs(c);
        model.delay_peak[j / factor] = std::max(model.delay_peak[j / factor], std::fabs(c));
    }
    return model;
}

// Measures the filter's impulse response through the library itself, a frame per add (each answer
// is the largest of the four oversampled values). The last delay that answers is how far back a
// frame reaches. When the response is the documented filter's, the gain bound is its largest phase
// gain; otherwise the sum of every delay's answer, which bounds any filter with that response.
void measure_filter(TruePeakMeter& meter, uint32_t sample_rate) {
    ebur128_state* probe_state = ebur128_init(2, sample_rate, EBUR128_MODE_TRUE_PEAK);
    if (!probe_state) return;
    const FilterModel model = oversampler_model();
    const double unit = probe / 32768.0;  // the probe as the library scales 16-bit values
    double sum = 0.0;
    uint32_t last = 0;
    std::vector<double> response;
    bool ok = true, as_modelled = sample_rate < 96000;
    for (uint32_t t = 0; t < longest_memory + 64 && ok; ++t) {
        const int16_t frame[2] = {t == 0 ? probe : int16_t{0}, t == 0 ? probe : int16_t{0}};
        ok = ebur128_add_frames_short(probe_state, frame, 1) == EBUR128_SUCCESS;
        const double answer = last_peak(probe_state);
        // The first answer is at least the impulse itself (the sample peak).
        const double expected = (t < 13 ? model.delay_peak[t] : 0.0) * unit;
        const double modelled = t == 0 ? std::max(expected, unit) : expected;
        as_modelled = as_modelled && std::fabs(answer - modelled) <= 1e-6 * unit;
        if (answer > 0.0) {
            sum += answer;
            last = t;
        }
        response.push_back(answer);
        if (t > last + 64) break;  // the response has ended
    }
    ebur128_destroy(&probe_state);
    if (!ok || last >= longest_memory || sum <= 0.0) return;
    const double gain = as_modelled ? *std::max_element(model.phase_gain, model.phase_gain + 4) : sum / unit;
    // Per 16-bit unit, with room for the float rounding of the filter's values.
    meter.gain_bound = gain / 32768.0 * (1.0 + 1e-6);
    meter.memory = last;
    // The frame bound's weights: per phase when the filter is the documented one, else the
    // largest response at each delay, which bounds every phase.
    meter.gain_rows = as_modelled ? 4 : 1;
    for (uint32_t row = 0; row < meter.gain_rows; ++row)
        for (uint32_t t = 0; t <= last; ++t) {
            const double weight = as_modelled ? model.coefficient[row][t] : response[t] / unit;
            meter.delay_gain.push_back(static_cast<float>(weight / 32768.0 * (1.0 + 1e-5)));
        }
    meter.screened = true;
}

bool feed(TruePeakMeter& meter, const int16_t* frames, size_t count) {
    auto* state = static_cast<ebur128_state*>(meter.state);
    if (ebur128_add_frames_short(state, frames, count) != EBUR128_SUCCESS) {
        meter.failed = true;
        return false;
    }
    meter.measured_frames += count;
    return true;
}

#endif

}  // namespace

void true_peak_meter_open(TruePeakMeter& meter, uint32_t sample_rate) {
    meter = TruePeakMeter{};
#if DRIFTWANE_HAVE_EBUR128
    measure_filter(meter, sample_rate);
    meter.state = ebur128_init(2, sample_rate, EBUR128_MODE_TRUE_PEAK);
#else
    (void)sample_rate;
#endif
}

void true_peak_meter_add(TruePeakMeter& meter, const int16_t* pcm, size_t values) {
#if DRIFTWANE_HAVE_EBUR128
    auto* state = static_cast<ebur128_state*>(meter.state);
    if (!state || meter.failed) return;
    const size_t count = values / 2;
    if (!meter.screened) {
        if (feed(meter, pcm, count)) meter.peak = std::max(meter.peak, last_peak(state));
        meter.frames += count;
        return;
    }
    // work: the frames before this chunk that the filter looks back over, then the chunk.
    const size_t kept = static_cast<size_t>(std::min<uint64_t>(meter.frames, meter.memory));
    meter.work.resize(2 * (kept + count));
    std::copy(pcm, pcm + 2 * count, meter.work.begin() + 2 * kept);
    const int16_t* work = meter.work.data();
    const uint64_t base = meter.frames - kept;  // the frame work begins with
    const size_t end = kept + count;
    size_t run = end;  // the first frame of the stretch to measure, or `end` for none
    const auto measure_run = [&](size_t run_end) {
        const uint64_t first = base + run;
        // The frames the filter looks back over come first, in an add of their own whose values
        // are not taken: after a gap its first values mix in frames from before the gap.
        const uint64_t reach = first > meter.memory ? first - meter.memory : 0;
        const uint64_t lead = std::max(reach, std::min(meter.fed_until, first));
        if (lead < first && !feed(meter, work + 2 * (lead - base), first - lead)) return false;
        if (!feed(meter, work + 2 * run, run_end - run)) return false;
        meter.peak = std::max(meter.peak, last_peak(state));
        meter.fed_until = base + run_end;
        run = end;
        return true;
    };
    size_t last = 0;  // the last frame of the stretch that needs measuring
    for (size_t b = kept; b < end; b += screen_block) {
        const size_t e = std::min(end, b + screen_block);
        const size_t from = b >= meter.memory ? b - meter.memory : 0;  // the first frame the block looks back to
        int16_t largest = 0;  // of the magnitudes, -32768 taken as 32767 (the bounds have room for one unit)
        for (size_t i = 2 * from; i < 2 * e; ++i) {
            const int16_t v = work[i] < 0 ? static_cast<int16_t>(-(work[i] + 1)) : work[i];
            largest = std::max(largest, v);
        }
        if ((largest + 1) * meter.gain_bound <= meter.peak) {
            if (run != end && !measure_run(last + 1)) return;
            continue;
        }
        // Each frame's larger magnitude of the two sides, which the frame bounds are made of.
        float magnitude_of[screen_block + longest_memory];
        for (size_t n = from; n < e; ++n)
            magnitude_of[n - from] = static_cast<float>(
                std::max(std::abs(static_cast<int>(work[2 * n])), std::abs(static_cast<int>(work[2 * n + 1]))));
        // A frame's oversampled values are at most, for the phase that gives the most, the sum over
        // the delays of the coefficient's magnitude times the sample there: a single loud sample
        // among quiet ones is judged by it, where the phase gain times the loudest sample around
        // would pass nothing.
        float bound[screen_block] = {};
        const size_t taps = meter.memory + 1;
        for (uint32_t row = 0; row < meter.gain_rows; ++row) {
            float sum[screen_block] = {};
            const float* weight = meter.delay_gain.data() + row * taps;
            for (size_t t = 0; t < taps; ++t)
                for (size_t n = b; n < e; ++n)
                    if (n >= t) sum[n - b] += weight[t] * magnitude_of[n - t - from];
            for (size_t i = 0; i < screen_block; ++i) bound[i] = std::max(bound[i], sum[i]);
        }
        for (size_t n = b; n < e; ++n) {
            if (bound[n - b] > meter.peak) {
                if (run == end) run = n;
                last = n;
            } else if (run != end && n - last > meter.memory && !measure_run(last + 1)) {
                return;  // a gap longer than a lead-in ends the stretch
            }
        }
    }
    if (run != end && !measure_run(last + 1)) return;
    meter.frames += count;
    const size_t keep = static_cast<size_t>(std::min<uint64_t>(meter.frames, meter.memory));
    meter.work.erase(meter.work.begin(), meter.work.end() - static_cast<std::ptrdiff_t>(2 * keep));
#else
    (void)meter;
    (void)pcm;
    (void)values;
#endif
}

bool true_peak_meter_finish(TruePeakMeter& meter, double& peak) {
    bool measured = false;
#if DRIFTWANE_HAVE_EBUR128
    auto* state = static_cast<ebur128_state*>(meter.state);
    measured = state && !meter.failed;
    if (state) ebur128_destroy(&state);
#endif
    meter.state = nullptr;
    peak = meter.peak;
    return measured;
}
