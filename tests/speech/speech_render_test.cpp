// The per-sample path: a sawtooth voiced through a vowel comes out with the vowel's formant bands,
// and no text, speed or formant scale drives the output to NaN, Inf or runaway levels.
#include <gtest/gtest.h>

#include <complex>

#include "speech_harness.h"

namespace {

constexpr int frame_length = 128;
constexpr double rate = 44100.0;
constexpr double pitch = 110.0;

// A 110 Hz sawtooth in the left values of a stereo frame (the right values are not read).
struct Sawtooth {
    double phase = 0.0;
    void fill(float* buffer, int count) {
        for (int i = 0; i < count; ++i) {
            buffer[2 * i] = static_cast<float>(0.5 * (2.0 * phase - 1.0));
            buffer[2 * i + 1] = 1e9f;  // must be overwritten
            phase += pitch / rate;
            if (phase >= 1.0) phase -= 1.0;
        }
    }
};

// Renders frames of a text with the sawtooth under it; returns the left output from frame `skip` on.
std::vector<float> speak(SpeechHarness& harness, int frames, int skip, bool* sides_equal = nullptr) {
    Sawtooth saw;
    float buffer[2 * frame_length];
    std::vector<float> out;
    if (sides_equal) *sides_equal = true;
    for (int f = 0; f < frames; ++f) {
        speech_frame(&harness.speech);
        saw.fill(buffer, frame_length);
        speech_render(&harness.speech, buffer, frame_length);
        for (int i = 0; i < frame_length; ++i) {
            if (sides_equal && buffer[2 * i] != buffer[2 * i + 1]) *sides_equal = false;
            if (f >= skip) out.push_back(buffer[2 * i]);
        }
    }
    return out;
}

double harmonic_level(const std::vector<float>& x, int harmonic) {
    std::complex<double> sum = 0.0;
    const std::complex<double> step = std::polar(1.0, -2.0 * M_PI * harmonic * pitch / rate);
    std::complex<double> phasor = 1.0;
    for (float v : x) {
        sum += static_cast<double>(v) * phasor;
        phasor *= step;
    }
    return std::abs(sum);
}

// The harmonic of 110 Hz with the most energy between lo and hi Hz, as a frequency.
double strongest_between(const std::vector<float>& x, double lo, double hi) {
    int best = 0;
    double best_level = -1.0;
    for (int h = static_cast<int>(std::ceil(lo / pitch)); h * pitch <= hi; ++h) {
        double level = harmonic_level(x, h);
        if (level > best_level) best_level = level, best = h;
    }
    return best * pitch;
}

TEST(SpeechRender, VowelsComeOutWithTheirFormantBands) {
    // Long vowels after the blank: a jump, so the whole element sits on the vowel's values.
    SpeechHarness aa, iy;
    aa.select("8aa");
    iy.select("8iy");
    bool aa_equal = false, iy_equal = false;
    std::vector<float> out_aa = speak(aa, 160, 20, &aa_equal);
    std::vector<float> out_iy = speak(iy, 160, 20, &iy_equal);
    EXPECT_TRUE(aa_equal);
    EXPECT_TRUE(iy_equal);

    // aa: F1 790, F2 880 (one band near 800 Hz); iy: F1 250, F2 2320.
    EXPECT_NEAR(strongest_between(out_aa, 500, 1200), 835, 120);
    EXPECT_NEAR(strongest_between(out_iy, 120, 800), 250, 60);
    EXPECT_NEAR(strongest_between(out_iy, 1500, 3000), 2320, 150);
    // Relative to its low band, iy has far more energy near its F2 than aa has there.
    double aa_ratio = harmonic_level(out_aa, 21) / harmonic_level(out_aa, 7);  // 2,310 Hz vs 770 Hz
    double iy_ratio = harmonic_level(out_iy, 21) / harmonic_level(out_iy, 7);
    EXPECT_GT(iy_ratio, 10.0 * aa_ratio);
}

struct StressCase {
    const char* name;
    const char* text;
    uint32_t speed_value;  // controller 4 value
    uint32_t scale_value;  // controller 5 value
    int speed_later;       // controller 4 value applied after 10 frames, or 0
};

void PrintTo(const StressCase& c, std::ostream* out) { *out << c.name; }

class SpeechRenderStress : public ::testing::TestWithParam<StressCase> {};

// Every phoneme in turn, with counts, pauses and unmatched bytes.
const char every_phoneme[] =
    "sil ng th sh dh zh ch ih eh ae ah oh uh ax iy er aa ao uw ey ay oy aw ow ia ea ua ll wh ix el rx "
    "h p t k b d g m n f s v z l r w q y j 3mng 2s9 \x81\xFF# mng";

TEST_P(SpeechRenderStress, StaysFiniteAndBounded) {
    const StressCase& c = GetParam();
    SpeechHarness harness;
    speech_controller(&harness.speech, 4, c.speed_value);
    speech_controller(&harness.speech, 5, c.scale_value);
    harness.select(c.text);
    std::vector<float> out = speak(harness, 10, 0);
    if (c.speed_later) speech_controller(&harness.speech, 4, static_cast<uint32_t>(c.speed_later));
    std::vector<float> rest = speak(harness, 3000, 0);
    out.insert(out.end(), rest.begin(), rest.end());
    float peak = 0.0f;
    for (float v : out) {
        ASSERT_TRUE(std::isfinite(v));
        peak = std::max(peak, std::fabs(v));
    }
    EXPECT_LT(peak, 20.0f);
    EXPECT_GT(peak, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, SpeechRenderStress,
    ::testing::Values(StressCase{"default", every_phoneme, 66, 64, 0},
                      // value 63 (0 frames per step) is taken as 1
                      StressCase{"speed_zero", every_phoneme, 63, 64, 0},
                      StressCase{"fastest_lowest_formants", every_phoneme, 64, 0, 0},
                      StressCase{"slowest_highest_formants", every_phoneme, 127, 127, 0},
                      // At speed 1 "ng" starts at frame 9 and its B1 glides from m's 40 Hz to 160 Hz;
                      // raising the speed inside it must not push the glide past m's values.
                      StressCase{"speed_raised_mid_element", "mng", 64, 64, 127}),
    [](const ::testing::TestParamInfo<StressCase>& info) { return std::string(info.param.name); });

}  // namespace
