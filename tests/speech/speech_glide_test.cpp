// Glides between elements: over an element of N frames the k-th frame sits at u = (N - k) / N and
// the values are current + (previous - current) x u^(previous rank / current rank), unless the ranks
// differ by more than 8, when the current element's values hold from the first frame. Checked on F2
// as recovered from the target set's resonator coefficients.
#include <gtest/gtest.h>

#include "speech_harness.h"

namespace {

struct GlideCase {
    const char* name;
    const char* text;
    int from, to;      // element indices
    double f2_from, f2_to;
    int frames;        // dur x speed 3
    double exponent;   // 0: a jump
};

void PrintTo(const GlideCase& c, std::ostream* out) { *out << c.name; }

class Glide : public ::testing::TestWithParam<GlideCase> {};

TEST_P(Glide, FollowsTheRankShapedCurve) {
    const GlideCase& c = GetParam();
    SpeechHarness harness;
    harness.select(c.text);
    int k = 0;
    for (int frame = 0; frame < 400; ++frame) {
        speech_frame(&harness.speech);
        bool in_glide = harness.speech.current_element == c.to && harness.speech.previous_element == c.from;
        if (!in_glide) {
            if (k > 0) break;
            continue;
        }
        ++k;
        double u = static_cast<double>(c.frames - k) / c.frames;
        double expected = c.exponent == 0.0 ? c.f2_to : c.f2_to + (c.f2_from - c.f2_to) * std::pow(u, c.exponent);
        ASSERT_NEAR(resonator_frequency(harness.speech.target_set + 6, 44100.0), expected, 0.5) << "frame " << k;
    }
    EXPECT_EQ(k, c.frames);
}

INSTANTIATE_TEST_SUITE_P(
    Transitions, Glide,
    ::testing::Values(
        // blank (rank 31) to aa (rank 2): a jump
        GlideCase{"blank_to_vowel_jumps", "aa", 18, 4, 1480, 880, 45, 0.0},
        // aa to iy, ranks 2 and 2: linear in u
        GlideCase{"vowel_to_vowel_is_linear", "aaiy", 4, 17, 880, 2320, 21, 1.0},
        // aa (2) to r (10): exponent 0.2 stays near aa longer
        GlideCase{"lower_to_higher_rank", "aar", 4, 52, 880, 1180, 33, 0.2},
        // r (10) to aa (2): exponent 5 reaches aa sooner
        GlideCase{"higher_to_lower_rank", "raa", 52, 4, 1180, 880, 45, 5.0},
        // aa (2) to l (11): 9 ranks apart, a jump
        GlideCase{"nine_ranks_apart_jumps", "aal", 4, 34, 880, 1480, 24, 0.0}),
    [](const ::testing::TestParamInfo<GlideCase>& info) { return std::string(info.param.name); });

TEST(FormantScale, ControllerFiveScalesEveryFormantFrequency) {
    // value, factor 2^((value - 64) / 128)
    const std::pair<uint32_t, double> cases[] = {{64, 1.0}, {0, 0.70710678}, {127, 1.40640938}};
    for (auto [value, factor] : cases) {
        SpeechHarness plain, scaled;
        plain.select("iy");
        scaled.select("iy");
        speech_controller(&scaled.speech, 5, value);
        speech_frame(&plain.speech);
        speech_frame(&scaled.speech);
        for (int r = 0; r < 7; ++r) {
            double f_plain = resonator_frequency(plain.speech.target_set + 3 * r, 44100.0);
            double f_scaled = resonator_frequency(scaled.speech.target_set + 3 * r, 44100.0);
            EXPECT_NEAR(f_scaled, f_plain * factor, 1e-3 * f_plain) << "value " << value << " resonator " << r;
        }
        if (value == 64) {
            EXPECT_TRUE(std::equal(std::begin(plain.speech.target_set), std::end(plain.speech.target_set),
                                   scaled.speech.target_set));
        }
    }
}

}  // namespace
