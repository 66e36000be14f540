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

// Band energy of the left samples, from a comb of probe frequencies 50 Hz apart in [lo, hi).
double band_energy(const std::vector<float>& x, double lo, double hi) {
    double energy = 0.0;
    for (double f = lo; f < hi; f += 50.0) {
        std::complex<double> sum = 0.0;
        const std::complex<double> step = std::polar(1.0, -2.0 * M_PI * f / rate);
        std::complex<double> phasor = 1.0;
        for (float v : x) {
            sum += static_cast<double>(v) * phasor;
            phasor *= step;
        }
        energy += std::norm(sum);
    }
    return energy;
}

// With a silent channel only the noise sounds: "s" hisses above 3 kHz, "h" breathes through the
// lower formants, and a vowel (voicing only) is all but silent.
TEST(SpeechRender, UnvoicedSoundsComeFromTheNoiseAlone) {
    auto render_silent = [](const char* text) {
        SpeechHarness harness;
        harness.select(text);
        float buffer[2 * frame_length];
        std::vector<float> out;
        for (int f = 0; f < 120; ++f) {
            std::fill(std::begin(buffer), std::end(buffer), 0.0f);
            speech_frame(&harness.speech);
            speech_render(&harness.speech, buffer, frame_length);
            if (f >= 20)
                for (int i = 0; i < frame_length; ++i) out.push_back(buffer[2 * i]);
        }
        return out;
    };
    std::vector<float> s = render_silent("8s");
    std::vector<float> h = render_silent("8h");
    std::vector<float> aa = render_silent("8aa");
    auto rms = [](const std::vector<float>& x) {
        double sum = 0.0;
        for (float v : x) sum += static_cast<double>(v) * v;
        return std::sqrt(sum / x.size());
    };
    EXPECT_GT(rms(s), 1e-3);
    EXPECT_GT(rms(h), 1e-3);
    EXPECT_LT(rms(aa), 0.01 * rms(h));
    EXPECT_GT(band_energy(s, 3000, 8000), 10.0 * band_energy(s, 100, 1500));
    EXPECT_GT(band_energy(h, 100, 3000), band_energy(h, 3000, 8000));
}

struct RoutingCase {
    const char* name;
    int gain;       // 21 AV, 22 AH, 23 AF, 24 AB: the only gain set to 1
    int resonator;  // the only resonator with gain 1 (the others keep their tuning at gain 0), -1 none
    double peak;    // expected spectral peak in Hz, or 0 for silence
};

void PrintTo(const RoutingCase& c, std::ostream* out) { *out << c.name; }

class NoiseRouting : public ::testing::TestWithParam<RoutingCase> {};

// With a silent channel: aspiration (AH) joins the voicing source and reaches every resonator,
// frication (AF) only the upper ones (2 to 6) and the bypass; the voicing gain passes no noise.
TEST_P(NoiseRouting, NoiseReachesOnlyItsBranch) {
    const RoutingCase& c = GetParam();
    SpeechHarness harness;
    const float frequencies[7] = {270, 500, 1500, 2500, 3200, 4000, 6000};
    for (int r = 0; r < 7; ++r)
        speech_set_resonator(harness.speech.rates, harness.speech.target_set + 3 * r, frequencies[r], 100.0f,
                             r == c.resonator ? 1.0f : 0.0f);
    for (int g = 21; g < 25; ++g) harness.speech.target_set[g] = g == c.gain ? 1.0f : 0.0f;
    std::copy(std::begin(harness.speech.target_set), std::end(harness.speech.target_set), harness.speech.current_set);

    float buffer[2 * frame_length];
    std::vector<float> out;
    for (int f = 0; f < 80; ++f) {
        std::fill(std::begin(buffer), std::end(buffer), 0.0f);
        speech_render(&harness.speech, buffer, frame_length);
        if (f >= 10)
            for (int i = 0; i < frame_length; ++i) out.push_back(buffer[2 * i]);
    }
    float peak = 0.0f;
    for (float v : out) peak = std::max(peak, std::fabs(v));
    if (c.peak == 0.0) {
        EXPECT_EQ(peak, 0.0f);
        return;
    }
    ASSERT_GT(peak, 1e-3f);
    double best = 0.0, best_energy = -1.0;
    for (double f = 200.0; f < 7000.0; f += 25.0) {
        double e = band_energy(out, f, f + 1.0);
        if (e > best_energy) best_energy = e, best = f;
    }
    EXPECT_NEAR(best, c.peak, 0.1 * c.peak);
}

INSTANTIATE_TEST_SUITE_P(
    Branches, NoiseRouting,
    ::testing::Values(RoutingCase{"aspiration_through_f1", 22, 1, 500}, RoutingCase{"aspiration_through_nasal", 22, 0, 270},
                      RoutingCase{"aspiration_through_f3", 22, 3, 2500}, RoutingCase{"frication_through_f3", 23, 3, 2500},
                      RoutingCase{"frication_through_6000", 23, 6, 6000}, RoutingCase{"frication_misses_f1", 23, 1, 0},
                      RoutingCase{"frication_misses_nasal", 23, 0, 0}, RoutingCase{"voicing_passes_no_noise", 21, 1, 0},
                      RoutingCase{"bypass_alone_is_silent", 24, -1, 0}),
    [](const ::testing::TestParamInfo<RoutingCase>& info) { return std::string(info.param.name); });

// Controller 6 selects the clear voice. Its value over 16 multiplies the upper formants' input, so
// iy's F2 against its F1 rises by that factor over value 16; the output low-pass leaves almost nothing
// above 16 kHz of an "s", which the table's voice sends up through its emphasis. Value 0 is the
// table's voice, sample for sample.
TEST(SpeechRender, ControllerSixSelectsTheClearVoice) {
    auto render = [](const char* text, int controller_6) {
        SpeechHarness harness;
        if (controller_6 >= 0) speech_controller(&harness.speech, 6, static_cast<uint32_t>(controller_6));
        harness.select(text);
        return speak(harness, 160, 20);
    };
    EXPECT_EQ(render("8iy 6s", 0), render("8iy 6s", -1));

    const std::vector<float> unit = render("8iy", 16), raised = render("8iy", 64);
    const double unit_ratio = harmonic_level(unit, 21) / harmonic_level(unit, 2);  // F2 2,310 Hz vs F1 220 Hz
    const double raised_ratio = harmonic_level(raised, 21) / harmonic_level(raised, 2);
    EXPECT_NEAR(raised_ratio / unit_ratio, 4.0, 0.4);

    // Hann-windowed, so that the probes above 16 kHz do not pick up the side lobes of the hiss below.
    auto windowed = [](std::vector<float> x) {
        for (size_t i = 0; i < x.size(); ++i)
            x[i] *= static_cast<float>(0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / static_cast<double>(x.size())));
        return x;
    };
    const std::vector<float> table = windowed(render("12s", 0)), clear = windowed(render("12s", 16));
    const double table_top = band_energy(table, 16000, 21000) / band_energy(table, 3000, 8000);
    const double clear_top = band_energy(clear, 16000, 21000) / band_energy(clear, 3000, 8000);
    EXPECT_GT(table_top, 1e-4);  // within 40 dB of its band below
    EXPECT_LT(clear_top, 1e-5 * table_top);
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
