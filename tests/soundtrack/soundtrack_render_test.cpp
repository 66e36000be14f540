// The soundtrack as the program renders it (driftwane --render-audio): loudness, true peak, samples
// at the output limit, no bar after the boot screens that drops out, and low, mid and high bands in
// every main section.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/soundtrack/audio_measure.h"

namespace {

constexpr size_t bar_samples = 84672;
constexpr size_t bar_count = 126;

// The WAV is written by the ctest fixture soundtrack_render_audio (driftwane --render-audio).
class SoundtrackRender : public testing::Test {
protected:
    static void SetUpTestSuite() {
        wav_ = new WavData;
        read_ok_ = read_wav_file(path_, *wav_);
    }
    static void TearDownTestSuite() { delete wav_; }
    void SetUp() override {
        ASSERT_TRUE(read_ok_) << path_ << " is missing: run the test soundtrack_render_audio first";
        ASSERT_EQ(wav_->channels, 2);
        ASSERT_EQ(wav_->sample_rate, 44100);
        ASSERT_GE(wav_->values.size() / 2, bar_count * bar_samples);
    }
    static constexpr const char* path_ = SOUNDTRACK_WAV;
    static WavData* wav_;
    static bool read_ok_;
};

WavData* SoundtrackRender::wav_ = nullptr;
bool SoundtrackRender::read_ok_ = false;

TEST_F(SoundtrackRender, LoudnessAndTruePeak) {
    const Loudness l = measure_loudness(path_);
    ASSERT_TRUE(l.ok) << l.error;
    EXPECT_GE(l.integrated_lufs, -16.0);
    EXPECT_LE(l.integrated_lufs, -12.0);
    EXPECT_LE(l.true_peak_dbtp, -1.0);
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

}  // namespace
