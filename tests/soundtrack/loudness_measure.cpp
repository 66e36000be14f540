/*
 * Filters a stereo file once into K-weighted power per 10 ms slice, so that the loudness of any
 * stretch can be found without filtering again. loudness_track must run first; gated, windowed and
 * momentary loudness then work on 400 ms blocks summed from its slices, with sample positions
 * rounded down to slice bounds. True peak takes a separate path, from the raw samples through an
 * interpolating filter.
 */
#include "tests/soundtrack/loudness_measure.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;

struct Biquad {
    double b0, b1, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double step(double x) {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return y;
    }
};

// The two stages of the K weighting, from their analogue prototypes by the bilinear transform at
// the file's rate: a high shelf of +4 dB above about 1.7 kHz, then a high-pass near 38 Hz.
Biquad k_shelf(double rate) {
    const double f0 = 1681.974450955533, gain_db = 3.999843853973347, q = 0.7071752369554196;
    const double k = std::tan(pi * f0 / rate), vh = std::pow(10.0, gain_db / 20), vb = std::pow(vh, 0.4996667741545416);
    const double a0 = 1 + k / q + k * k;
    // These give gain 1 at 0 Hz and vh, about 1.585, at half the rate.
    return {(vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
            2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
}

Biquad k_high_pass(double rate) {
    const double f0 = 38.13547087602444, q = 0.5003270373238773;
    const double k = std::tan(pi * f0 / rate), a0 = 1 + k / q + k * k;
    return {1, -2, 1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
}

// mean is the sum of both sides' mean powers, not their average: 1 kHz sines of amplitude 0.1 give
// 0.005 + 0.005 = 0.01, or -20 dB. The -0.691 offsets the gain of the K weighting at that
// frequency.
double lufs_of_mean_power(double mean) { return mean > 0 ? -0.691 + 10 * std::log10(mean) : -200; }

// Mean power of each 400 ms block (four 100 ms steps) that lies wholly inside the slices [s0, s1).
std::vector<double> block_powers(const LoudnessTrack& t, size_t s0, size_t s1) {
    std::vector<double> blocks;
    const size_t block = 40, hop = 10;
    s1 = std::min(s1, t.power.size());
    // With 100 slices the blocks start at 0, 10 and so on to 60, which makes seven; fewer than 40
    // slices make none.
    for (size_t s = s0; s + block <= s1; s += hop) {
        double sum = 0;
        for (size_t i = s; i < s + block; ++i) sum += t.power[i];
        blocks.push_back(sum / static_cast<double>(block * t.slice_samples));
    }
    return blocks;
}

}  // namespace

LoudnessTrack loudness_track(const WavData& wav) {
    LoudnessTrack t;
    t.slice_samples = static_cast<size_t>(wav.sample_rate) / 100;
    const size_t total = wav.values.size() / 2;
    // Each side needs its own pair of filters, because their state must not mix.
    Biquad shelf[2] = {k_shelf(wav.sample_rate), k_shelf(wav.sample_rate)};
    Biquad high[2] = {k_high_pass(wav.sample_rate), k_high_pass(wav.sample_rate)};
    // Rounded up so that a partial last slice has an entry too.
    t.power.assign((total + t.slice_samples - 1) / t.slice_samples, 0.0);
    for (size_t i = 0; i < total; ++i)
        for (int c = 0; c < 2; ++c) {
            const double y = high[c].step(shelf[c].step(wav.values[2 * i + c] / 32768.0));
            t.power[i / t.slice_samples] += y * y;
        }
    return t;
}

double gated_loudness(const LoudnessTrack& t, size_t first, size_t count) {
    const std::vector<double> blocks = block_powers(t, first / t.slice_samples, (first + count) / t.slice_samples);
    auto gated_mean = [&](double gate_lufs) {
        double sum = 0;
        size_t n = 0;
        for (double p : blocks)
            if (lufs_of_mean_power(p) > gate_lufs) sum += p, ++n;
        return n ? sum / static_cast<double>(n) : 0.0;
    };
    const double absolute = gated_mean(-70);
    if (absolute <= 0) return -200;
    // The second gate depends on the first mean: 10 s at -20 LUFS and 10 s at -45 average about
    // -23, so the gate lies near -33 and drops the quiet half. The loudest block is never below
    // the mean, so this pass cannot come out empty.
    return lufs_of_mean_power(gated_mean(lufs_of_mean_power(absolute) - 10));
}

// Runs overlap, moving on by one span: 8 spans with a length of 4 give 5 figures, each gated on
// its own.
std::vector<double> window_loudness(const LoudnessTrack& track, size_t span, size_t length, size_t spans) {
    std::vector<double> out;
    for (size_t first = 0; first + length <= spans; ++first) out.push_back(gated_loudness(track, first * span, length * span));
    return out;
}

double max_momentary(const LoudnessTrack& t, size_t first, size_t count) {
    const std::vector<double> blocks = block_powers(t, first / t.slice_samples, (first + count) / t.slice_samples);
    // Starting from 0 makes a stretch without a whole block come out as -200.
    double loudest = 0;
    for (double p : blocks) loudest = std::max(loudest, p);
    return lufs_of_mean_power(loudest);
}

double true_peak_dbtp(const WavData& wav) {
    // 4 phases of a 64-tap low-pass at a quarter of the oversampled rate, Blackman-windowed.
    constexpr int taps_per_phase = 16, phases = 4, length = taps_per_phase * phases;
    double h[phases][taps_per_phase];
    for (int n = 0; n < length; ++n) {
        // Centred on tap 32 (phase 0), so that phase 0 gives back the samples themselves.
        const double x = (n - length / 2) / static_cast<double>(phases);
        const double sinc = n == length / 2 ? 1 : std::sin(pi * x) / (pi * x);
        const double w = 0.42 - 0.5 * std::cos(2 * pi * n / length) + 0.08 * std::cos(4 * pi * n / length);
        // Tap 33 becomes h[1][8], a quarter sample off the centre. Each phase sums to about 1 by
        // itself, so the output needs no gain correction for the oversampling.
        h[n % phases][n / phases] = sinc * w;
    }
    // Only full windows of 16 are evaluated, so a file with fewer stereo samples gives -200.
    const size_t total = wav.values.size() / 2;
    double peak = 0;
    for (int c = 0; c < 2; ++c)
        for (size_t i = 0; i + taps_per_phase <= total; ++i)
            for (int p = 0; p < phases; ++p) {
                double y = 0;
                for (int k = 0; k < taps_per_phase; ++k) y += h[p][k] * wav.values[2 * (i + k) + c];
                peak = std::max(peak, std::fabs(y) / 32768.0);
            }
    return peak > 0 ? 20 * std::log10(peak) : -200;
}
