// The two-pole resonator set from (F, B, g): measured from its impulse response, the magnitude peaks
// at F, falls 3 dB at about B/2 either side, and the gain at 0 Hz is g.
#include <gtest/gtest.h>

#include <complex>

#include "speech_harness.h"

namespace {

constexpr double rate = 44100.0;
constexpr int length = 8192;

double magnitude(const std::vector<float>& h, double frequency) {
    std::complex<double> sum = 0.0;
    const std::complex<double> step = std::polar(1.0, -2.0 * M_PI * frequency / rate);
    std::complex<double> phasor = 1.0;
    for (float value : h) {
        sum += static_cast<double>(value) * phasor;
        phasor *= step;
    }
    return std::abs(sum);
}

struct Formant {
    float frequency;
    float bandwidth;
};

void PrintTo(const Formant& f, std::ostream* out) { *out << f.frequency << " Hz, " << f.bandwidth << " Hz"; }

class Resonator : public ::testing::TestWithParam<Formant> {};

TEST_P(Resonator, PeaksAtItsFrequencyWithItsBandwidth) {
    const Formant formant = GetParam();
    SpeechHarness harness(static_cast<uint32_t>(rate));
    const float gain = 0.5f;
    float c[3];
    speech_set_resonator(harness.speech.rates, c, formant.frequency, formant.bandwidth, gain);
    SpeechResonator state{0.0f, 0.0f};
    std::vector<float> h(length);
    for (int n = 0; n < length; ++n) h[n] = speech_resonate(c, state, n == 0 ? 1.0f : 0.0f);

    const double step = 0.5;
    double lo_scan = std::max(step, formant.frequency - 3.0 * formant.bandwidth);
    double hi_scan = formant.frequency + 3.0 * formant.bandwidth;
    double peak_frequency = 0.0, peak = 0.0;
    for (double f = lo_scan; f <= hi_scan; f += step) {
        double m = magnitude(h, f);
        if (m > peak) peak = m, peak_frequency = f;
    }
    EXPECT_NEAR(peak_frequency, formant.frequency, 0.02 * formant.frequency);

    const double half_power = peak / std::sqrt(2.0);
    double lower = peak_frequency, upper = peak_frequency;
    while (lower > step && magnitude(h, lower) > half_power) lower -= step;
    while (upper < rate / 2 && magnitude(h, upper) > half_power) upper += step;
    EXPECT_NEAR(upper - lower, formant.bandwidth, 0.10 * formant.bandwidth);

    EXPECT_NEAR(magnitude(h, 0.0), gain, 1e-3 * gain);
}

// The nasal and the three moving formants at typical settings, and the fixed upper resonators.
INSTANTIATE_TEST_SUITE_P(AcrossTheRange, Resonator,
                         ::testing::Values(Formant{270, 100}, Formant{490, 60}, Formant{1480, 90},
                                           Formant{2500, 150}, Formant{3200, 200}, Formant{6000, 800}),
                         [](const ::testing::TestParamInfo<Formant>& info) {
                             return "F" + std::to_string(static_cast<int>(info.param.frequency)) + "_B" +
                                    std::to_string(static_cast<int>(info.param.bandwidth));
                         });

}  // namespace

namespace {

// Each instance keeps its own rate constants: setting up a second instance at another rate leaves
// the first one's resonator settings as they were.
TEST(SpeechRates, AreKeptPerInstance) {
    SpeechHarness first(44100);
    SpeechHarness second(22050);
    first.select("iy");
    second.select("iy");
    speech_frame(&first.speech);
    speech_frame(&second.speech);
    EXPECT_NEAR(resonator_frequency(first.speech.target_set + 6, 44100.0), 2320.0, 0.5);
    EXPECT_NEAR(resonator_frequency(second.speech.target_set + 6, 22050.0), 2320.0, 0.5);
}

}  // namespace
