// The screened true peak against libebur128 measuring every frame: the same double, bit for bit,
// whatever the signal and however it is cut into chunks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "studio/true_peak_meter.h"

namespace {

// Every frame measured, in one stream: what libebur128 reports for the whole.
double unscreened_peak(const std::vector<int16_t>& pcm) {
    TruePeakMeter meter;
    true_peak_meter_open(meter, 44100);
    meter.screened = false;
    true_peak_meter_add(meter, pcm.data(), pcm.size());
    double peak = 0.0;
    true_peak_meter_finish(meter, peak);
    return peak;
}

struct Screened {
    double peak = 0.0;
    uint64_t measured = 0;
    bool screened = false;
};

Screened screened_peak(const std::vector<int16_t>& pcm, size_t chunk_frames) {
    TruePeakMeter meter;
    true_peak_meter_open(meter, 44100);
    Screened out;
    out.screened = meter.screened;
    for (size_t i = 0; i < pcm.size(); i += 2 * chunk_frames)
        true_peak_meter_add(meter, pcm.data() + i, std::min(2 * chunk_frames, pcm.size() - i));
    out.measured = meter.measured_frames;
    true_peak_meter_finish(meter, out.peak);
    return out;
}

int16_t clamp16(double v) { return static_cast<int16_t>(std::lround(std::fmax(-32767.0, std::fmin(32767.0, v)))); }

// A tone at a quarter of the rate, a quarter period off the samples: its peaks fall between them.
std::vector<int16_t> between_samples(size_t frames, double amplitude, size_t start) {
    std::vector<int16_t> pcm(2 * frames);
    for (size_t n = start; n < frames; ++n) {
        const double v = amplitude * std::sin(std::acos(-1.0) * (n / 2.0 + 0.25));
        pcm[2 * n] = clamp16(v);
        pcm[2 * n + 1] = clamp16(-v);
    }
    return pcm;
}

// Quiet noise with short loud bursts, the loudest late, some bursts a single frame.
std::vector<int16_t> bursts(size_t frames, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, 1500.0);
    std::vector<int16_t> pcm(2 * frames);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = clamp16(noise(random));
    std::uniform_int_distribution<size_t> where(0, frames - 40);
    for (int b = 0; b < 60; ++b) {
        const size_t at = where(random);
        const double level = 6000.0 + 400.0 * b;
        const size_t length = b % 3 == 0 ? 1 : 1 + b % 37;
        for (size_t n = at; n < at + length; ++n) pcm[2 * n + (b & 1)] = clamp16((n & 1 ? -level : level) + noise(random));
    }
    return pcm;
}

TEST(TruePeakMeter, ScreenedPeakIsTheUnscreenedOneBitForBit) {
    TruePeakMeter probe;
    true_peak_meter_open(probe, 44100);
    const bool have_meter = probe.state != nullptr;
    double ignored;
    true_peak_meter_finish(probe, ignored);
    if (!have_meter) GTEST_SKIP() << "built without libebur128";

    std::vector<int16_t> silence(2 * 5000, 0);
    std::vector<int16_t> impulse_after_silence(2 * 9000, 0);
    impulse_after_silence[2 * 8000] = 20000;
    std::vector<int16_t> quiet_then_loud = between_samples(30000, 3000.0, 0);
    const std::vector<int16_t> loud = between_samples(3000, 23000.0, 0);
    std::copy(loud.begin(), loud.end(), quiet_then_loud.begin() + 2 * 20000);
    const std::vector<std::vector<int16_t>> signals = {
        silence, impulse_after_silence, between_samples(20000, 30000.0, 100), quiet_then_loud,
        bursts(100000, 1), bursts(100000, 2), bursts(50000, 3)};
    for (size_t s = 0; s < signals.size(); ++s) {
        const double expected = unscreened_peak(signals[s]);
        for (const size_t chunk : {1u, 7u, 13u, 64u, 4096u, 1000000u}) {
            if (chunk == 1 && signals[s].size() > 2 * 20000) continue;  // slow and adds nothing
            const Screened got = screened_peak(signals[s], chunk);
            EXPECT_TRUE(got.screened);
            EXPECT_EQ(got.peak, expected) << "signal " << s << ", chunks of " << chunk << " frames";
        }
    }
    // The screen passes over most of quiet noise once a loud burst has been measured.
    const std::vector<int16_t> noise = bursts(100000, 2);
    EXPECT_LT(screened_peak(noise, 4096).measured, noise.size() / 2 / 4);
}

}  // namespace
