// The soundtrack's meters on signals whose figures are known: true peak between samples, gated
// loudness of a tone with silence and quieter passages around it, tilt and band share of sine
// sets, and chroma of chords.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "tests/soundtrack/loudness_measure.h"
#include "tests/soundtrack/spectrum_measure.h"

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr int rate = 44100;

struct Tone {
    double hz, amplitude, phase = 0;
};

// Appends `seconds` of the sum of the tones to both sides of `wav`.
void append(WavData& wav, double seconds, const std::vector<Tone>& tones) {
    wav.channels = 2, wav.sample_rate = rate;
    const size_t start = wav.values.size() / 2, n = static_cast<size_t>(seconds * rate);
    for (size_t i = 0; i < n; ++i) {
        double x = 0;
        for (const Tone& t : tones) x += t.amplitude * std::sin(2 * pi * t.hz * static_cast<double>(start + i) / rate + t.phase);
        const auto v = static_cast<int16_t>(std::lround(x * 32767));
        wav.values.push_back(v), wav.values.push_back(v);
    }
}

double db(double x) { return 20 * std::log10(x); }

// A sine at a quarter of the rate, 45 degrees off the samples: every sample sits 3 dB below the
// wave's crest, which only the oversampled peak sees.
TEST(SoundtrackMeasure, TruePeakSeesTheCrestBetweenSamples) {
    WavData wav;
    append(wav, 0.5, {{rate / 4.0, 0.5, pi / 4}});
    int sample_peak = 0;
    for (int16_t v : wav.values) sample_peak = std::max(sample_peak, std::abs(static_cast<int>(v)));
    EXPECT_NEAR(db(sample_peak / 32768.0), db(0.5) - 3.01, 0.05);
    EXPECT_NEAR(true_peak_dbtp(wav), db(0.5), 0.2);
}

// A 1 kHz tone at -20 dBFS on both sides reads -20 LUFS; silence and passages more than 10 LU
// below it are gated out, a passage 6 LU below is not.
TEST(SoundtrackMeasure, GatedLoudnessIgnoresSilenceAndQuietPassages) {
    struct Case {
        const char* what;
        double second_amplitude;  // of 10 s of 1 kHz after 10 s at -20 dBFS
        double low, high;         // expected gated loudness
    };
    const Case cases[] = {{"tone alone", -1, -20.1, -19.9},
                          {"then silence", 0, -20.1, -19.9},
                          {"then 25 dB quieter", std::pow(10, -45 / 20.0), -20.1, -19.9},
                          {"then 6 dB quieter", std::pow(10, -26 / 20.0), -22.5, -21.5}};
    for (const Case& c : cases) {
        WavData wav;
        append(wav, 10, {{1000, 0.1}});
        if (c.second_amplitude >= 0) append(wav, 10, {{1000, c.second_amplitude}});
        const double lufs = gated_loudness(loudness_track(wav), 0, wav.values.size() / 2);
        EXPECT_GE(lufs, c.low) << c.what;
        EXPECT_LE(lufs, c.high) << c.what;
    }
    WavData silent;
    append(silent, 2, {});
    EXPECT_EQ(gated_loudness(loudness_track(silent), 0, silent.values.size() / 2), -200);
}

// Equal sines at the third-octave centres from 1 to 16 kHz put equal power into bands whose width
// doubles every octave: the density falls 3 dB per octave. Their share above 12 kHz is the two
// sines of 12.7 and 16 kHz out of thirteen.
TEST(SoundtrackMeasure, TiltAndBandShareOfKnownSpectra) {
    WavData wav;
    std::vector<Tone> tones;
    for (int third = 0; third <= 12; ++third) tones.push_back({1000 * std::exp2(third / 3.0), 0.05});
    append(wav, 2, tones);
    const Spectrum s = average_spectrum(wav, 0, wav.values.size() / 2);
    EXPECT_NEAR(spectral_tilt(s, 1000, 16000), -3.0, 0.3);
    EXPECT_NEAR(band_share(s, 12000, 1e9), 2.0 / 13, 0.01);

    WavData flat;  // one sine: nothing of it above its own band
    append(flat, 1, {{440, 0.3}});
    EXPECT_LT(band_share(average_spectrum(flat, 0, flat.values.size() / 2), 1000, 1e9), 1e-6);
}

// Chromas of one-second chords: a chord matches itself an octave up, not a chord on another root;
// a sequence that plays one four-chord progression twice repeats, one that goes on elsewhere does not.
TEST(SoundtrackMeasure, ChromaTellsChordsAndProgressionsApart) {
    auto hz = [](int key) { return 440 * std::exp2((key - 69) / 12.0); };
    auto chord = [&](WavData& wav, std::initializer_list<int> keys) {
        std::vector<Tone> tones;
        for (int k : keys) tones.push_back({hz(k), 0.1});
        append(wav, 1, tones);
    };
    const std::initializer_list<int> a_minor = {57, 60, 64}, a_minor_up = {69, 72, 76}, f_major = {53, 57, 60},
                                     c_major = {60, 64, 67}, g_major = {55, 59, 62}, d_minor = {62, 65, 69},
                                     e_major = {64, 68, 71}, b_flat = {58, 62, 65}, f_sharp_minor = {66, 69, 73};
    WavData wav;
    for (auto keys : {a_minor, a_minor_up, f_major}) chord(wav, keys);
    const std::vector<Chroma> c = chroma_per_span(wav, rate);
    ASSERT_EQ(c.size(), 3u);
    // A minor's three strongest pitch classes are A, C and E (0, 3 and 7 from A).
    std::vector<size_t> order = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return c[0][a] > c[0][b]; });
    order.resize(3);
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, (std::vector<size_t>{0, 3, 7}));
    EXPECT_GT(chroma_similarity(c[0], c[1]), 0.99);
    EXPECT_LT(chroma_similarity(c[0], c[2]), 0.8);
    EXPECT_EQ(repeated_chroma_count(c, 0.95), 2u);

    WavData twice, onwards;
    for (int round = 0; round < 2; ++round)
        for (auto keys : {a_minor, f_major, c_major, g_major}) chord(twice, keys);
    for (auto keys : {a_minor, f_major, c_major, g_major, d_minor, e_major, b_flat, f_sharp_minor}) chord(onwards, keys);
    EXPECT_EQ(repeated_stretch_count(chroma_per_span(twice, rate), 4, 0.95), 2u);  // bars 1-4 and 5-8
    EXPECT_EQ(repeated_stretch_count(chroma_per_span(onwards, rate), 4, 0.95), 0u);
}

}  // namespace
