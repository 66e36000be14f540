// The soundtrack as the program renders it (driftwane --render-audio): loudness, true peak, samples
// at the output limit, no bar after the boot screens that drops out, low, mid and high bands in
// every main section, a low-mid that does not crowd the rest, the balance of the top and its bands,
// the shape of the loudness over the piece with the finale as its climax, no clicks in quiet
// passages and the silence of the tail before the production starts over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "tests/soundtrack/audio_measure.h"
#include "tests/soundtrack/loudness_measure.h"
#include "tests/soundtrack/soundtrack_sections.h"
#include "tests/soundtrack/spectrum_measure.h"

namespace {


// The WAV is written by the ctest fixture soundtrack_render_audio (driftwane --render-audio).
class SoundtrackRender : public testing::Test {
protected:
    static void SetUpTestSuite() {
        wav_ = new WavData;
        read_ok_ = read_wav_file(path_, *wav_);
        track_ = new LoudnessTrack(loudness_track(*wav_));
        bar_spectra_ = new std::vector<Spectrum>(spectra_per_span(*wav_, bar_samples));
    }
    static void TearDownTestSuite() {
        delete wav_;
        delete track_;
        delete bar_spectra_;
    }
    // Gated loudness of bars first to last (both included).
    static double bars_lufs(size_t first, size_t last) {
        return gated_loudness(*track_, first * bar_samples, (last - first + 1) * bar_samples);
    }
    void SetUp() override {
        ASSERT_TRUE(read_ok_) << path_ << " is missing: run the test soundtrack_render_audio first";
        ASSERT_EQ(wav_->channels, 2);
        ASSERT_EQ(wav_->sample_rate, 44100);
        ASSERT_GE(wav_->values.size() / 2, bar_count * bar_samples);
    }
    static constexpr const char* path_ = SOUNDTRACK_WAV;
    static WavData* wav_;
    static LoudnessTrack* track_;
    static std::vector<Spectrum>* bar_spectra_;  // one per bar
    static bool read_ok_;
};

WavData* SoundtrackRender::wav_ = nullptr;
LoudnessTrack* SoundtrackRender::track_ = nullptr;
std::vector<Spectrum>* SoundtrackRender::bar_spectra_ = nullptr;
bool SoundtrackRender::read_ok_ = false;

TEST_F(SoundtrackRender, LoudnessAndTruePeak) {
    const Loudness l = measure_loudness(path_);
    ASSERT_TRUE(l.ok) << l.error;
    EXPECT_GE(l.integrated_lufs, -15.0);
    EXPECT_LE(l.integrated_lufs, -13.0);
    EXPECT_LE(l.true_peak_dbtp, -1.0);
    // Our own meter agrees with ffmpeg's, so the stretches measured below are measured right.
    EXPECT_NEAR(gated_loudness(*track_, 0, wav_->values.size() / 2), l.integrated_lufs, 0.2);
    const double peak = true_peak_dbtp(*wav_);
    EXPECT_LE(peak, -1.0);
    EXPECT_NEAR(peak, l.true_peak_dbtp, 0.5);
}

TEST_F(SoundtrackRender, AlmostNothingAtTheOutputLimit) {
    const size_t limited = count_limited_values(*wav_);
    EXPECT_LT(static_cast<double>(limited), 0.00001 * static_cast<double>(wav_->values.size()))
        << limited << " values at +-" << output_limit;
}

// Bars 0-2 are the boot console; from bar 3 on no bar is quieter than -40 dBFS.
TEST_F(SoundtrackRender, NoBarDropsOut) {
    const std::vector<SpanLevel> bars = measure_spans(*wav_, bar_samples);
    for (size_t bar = 3; bar < bar_count; ++bar) EXPECT_GT(bars[bar].rms_db, -40.0) << "bar " << bar;
}

// Each main section has its low end, its middle and its top: no band more than 30 dB below the
// loudest one, none below -45 dBFS.
TEST_F(SoundtrackRender, MainSectionsCoverLowMidAndHigh) {
    struct Section {
        const char* name;
        size_t first, last;
    };
    const Section sections[] = {{"emblem build", 13, 26}, {"title and release", 27, 34}, {"structure", 35, 42},
                                {"mountains", 43, 50},    {"credits", 59, 66},           {"tunnel", 69, 76},
                                {"greetings", 77, 84},    {"sponge", 85, 92},            {"pores build", 101, 108},
                                {"towers", 109, 115}};
    for (const Section& s : sections) {
        const SpanLevel l = measure_range(*wav_, s.first * bar_samples, (s.last - s.first + 1) * bar_samples);
        const double loudest = std::max({l.low_db, l.mid_db, l.high_db});
        for (const auto& [band, db] : {std::pair{"low", l.low_db}, {"mid", l.mid_db}, {"high", l.high_db}}) {
            EXPECT_GT(db, -45.0) << s.name << " " << band;
            EXPECT_GT(db, loudest - 30.0) << s.name << " " << band;
        }
    }
}

// A top that falls like a finished mix: from 1 to 16 kHz the long-term spectrum of the body of the
// piece falls 4 to 6 dB per octave, at most 2 % of its energy lies above 12 kHz and no section has
// more than 5 % there.
TEST_F(SoundtrackRender, TopFallsAwayLikeAFinishedMix) {
    const std::vector<Spectrum>& bars = *bar_spectra_;
    ASSERT_EQ(bars.size(), bar_count);
    const Spectrum body = mean_spectrum(bars, body_first, body_last);
    const double tilt = spectral_tilt(body, 1000, 16000);
    EXPECT_LE(tilt, -4.0);
    EXPECT_GE(tilt, -6.0);
    EXPECT_LE(band_share(body, 12000, 1e9), 0.02);
    for (const Section& s : sections) EXPECT_LE(band_share(mean_spectrum(bars, s.first, s.last), 12000, 1e9), 0.05) << s.name;
}

// No section from the emblem to the finale has more than 40 % of its energy between 100 and 400 Hz,
// where sustained pad chords and the bass's harmonics pile up into mud.
TEST_F(SoundtrackRender, LowMidDoesNotCrowdAnySection) {
    const std::vector<Spectrum>& bars = *bar_spectra_;
    ASSERT_EQ(bars.size(), bar_count);
    for (const Section& s : sections) {
        if (s.first < body_first || s.last > body_last) continue;
        EXPECT_LE(band_share(mean_spectrum(bars, s.first, s.last), low_mid_lo_hz, low_mid_hi_hz), 0.40) << s.name;
    }
}

// From 500 Hz to 16 kHz every third-octave band of the body's long-term spectrum lies within
// 2.5 dB of the bands' straight line: no boxy low-mid, no presence dip, no missing air band.
TEST_F(SoundtrackRender, TopBandsFollowTheirLine) {
    const std::vector<Spectrum>& bars = *bar_spectra_;
    ASSERT_EQ(bars.size(), bar_count);
    const BandFit fit = third_octave_fit(mean_spectrum(bars, body_first, body_last), 500, 16000);
    ASSERT_EQ(fit.centres_hz.size(), 16u);
    for (size_t i = 0; i < fit.centres_hz.size(); ++i)
        EXPECT_LE(std::fabs(fit.deviations_db[i]), 2.5) << fit.centres_hz[i] << " Hz, line " << fit.slope_db_per_octave << " dB/octave";
}

// A quiet passage has no clicks: no step sticks out of its surroundings where they are below
// -30 dBFS (a voice stolen or retriggered while it sounds makes one).
TEST_F(SoundtrackRender, NoClicksInQuietPassages) {
    for (const Click& c : find_clicks(*wav_))
        ADD_FAILURE() << "bar " << static_cast<double>(c.sample) / bar_samples << (c.side ? " right" : " left") << ": a step of "
                      << c.second_difference << ", " << c.second_difference / c.local_step_rms << " x its RMS";
}

// The drop at bar 27 starts the loudest stretch so far, 1 LU above the climax of the build; the
// finale is the loudest eight bars of the piece; and the long middle breathes: one of its 8-bar
// sections stands 2 LU apart from both of its neighbours.
TEST_F(SoundtrackRender, LoudnessFollowsTheForm) {
    EXPECT_GE(bars_lufs(27, 30), bars_lufs(23, 26) + 1.0);
    for (size_t first = 0; first + 4 <= 27; ++first)
        EXPECT_GT(bars_lufs(27, 30), bars_lufs(first, first + 3)) << "bars " << first << "-" << first + 3;

    // The finale is the climax: 1 LU above every 8 bars that share none of its bars, and the loudest
    // 8 bars of all start close to it.
    const double finale = bars_lufs(finale_first, finale_last);
    const std::vector<double> windows = window_loudness(*track_, bar_samples, 8, bar_count);
    for (size_t first = 0; first < windows.size(); ++first) {
        if (first + 7 < finale_first || first > finale_last)
            EXPECT_GE(finale, windows[first] + 1.0) << "bars " << first << "-" << first + 7;
    }
    const size_t loudest = static_cast<size_t>(std::max_element(windows.begin(), windows.end()) - windows.begin());
    EXPECT_GE(loudest, climax_first_earliest);
    EXPECT_LE(loudest, climax_first_latest);

    const double loudness[] = {bars_lufs(59, 66), bars_lufs(69, 76), bars_lufs(77, 84), bars_lufs(85, 92)};
    bool breathes = false;
    for (size_t i = 1; i + 1 < std::size(loudness); ++i)
        breathes = breathes || (std::fabs(loudness[i] - loudness[i - 1]) >= 2.0 && std::fabs(loudness[i] - loudness[i + 1]) >= 2.0);
    EXPECT_TRUE(breathes) << "credits " << loudness[0] << ", tunnel " << loudness[1] << ", greetings " << loudness[2]
                          << ", sponge " << loudness[3] << " LUFS";
}

// When the production starts over, the music has faded: the last 50 ms stay below -50 dBFS.
TEST_F(SoundtrackRender, TailFadesBeforeTheRestart) {
    const SpanLevel tail = measure_range(*wav_, bar_count * bar_samples - tail_samples, tail_samples);
    EXPECT_LE(tail.rms_db, -50.0);
    EXPECT_LE(tail.peak_db, -50.0);
}

// More than one progression: at most a quarter of the 4-bar stretches are matched chord for chord
// (bar chromas, mean correlation 0.95 or more) by another stretch somewhere in the piece.
TEST_F(SoundtrackRender, ProgressionsComeBackRarely) {
    const std::vector<Chroma> bars = chroma_per_span(*wav_, bar_samples);
    ASSERT_EQ(bars.size(), bar_count);
    const size_t stretches = bar_count - 3, repeated = repeated_stretch_count(bars, 4, 0.95);
    EXPECT_LE(4 * repeated, stretches) << repeated << " of " << stretches << " 4-bar stretches repeat";
}

}  // namespace
