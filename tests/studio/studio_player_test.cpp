// The studio's playback engine against offline renders: a switch at the next bar plays the new
// version from that bar exactly as a render of it from there would, after a 256-sample crossfade;
// a switch "now" keeps the part of the bar played; a loop starts its first bar again; pause stands
// still.
#include <gtest/gtest.h>

#include "audio/audio_output.h"
#include "song/song_text.h"
#include "studio/player.h"
#include "song/tune_image.h"
#include "studio/offline_render.h"
#include "song/tune_bars.h"
#include "song/tune_timing.h"

namespace {

constexpr uint64_t bar = 84672;  // 125 beats per minute, 4/4, 147 samples per tick

std::unique_ptr<StudioVersion> version(int transpose) {
    static const char* const keys[] = {"A3", "C4", "E4", "G4", "B4", "D5"};
    std::string text = "ticks_per_beat 144\ntempo 125\nrows_per_beat 4\nchannel 1 program=pluck\n";
    for (int b = 0; b < 6; ++b) {
        text += "pattern p" + std::to_string(b) + " channel 1\n0 " + keys[b] + ":100/3\n8 " + keys[(b + 2) % 6] + "/3\n";
        text += "bar " + std::to_string(b) + ": p" + std::to_string(b);
        if (transpose) {
            text += '+';
            text += std::to_string(transpose);
        }
        text += "\n";
    }
    text += "end 6\n";
    auto v = std::make_unique<StudioVersion>();
    std::string error;
    EXPECT_TRUE(compile_song_text(text, "studio.song", v->tune, error)) << error;
    EXPECT_TRUE(encode_tune_image(v->tune, v->image, error)) << error;
    studio_time_version(*v, 2 * 44100);
    return v;
}

std::vector<int16_t> offline(const StudioVersion& v, uint64_t start, uint64_t samples) {
    std::vector<int16_t> pcm;
    std::string error;
    EXPECT_TRUE(render_image(v.image, start, samples, pcm, error)) << error;
    return pcm;
}

// Fills the engine in uneven pieces, as an audio output does, and converts as it does.
void play(StudioPlayer& s, uint64_t samples, std::vector<int16_t>& out) {
    std::vector<float> buffer(2 * 1500);
    for (uint64_t done = 0; done < samples;) {
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(samples - done, 700 + done % 800));
        studio_fill(s, buffer.data(), n);
        const size_t at = out.size();
        out.resize(at + 2 * n);
        audio_convert(buffer.data(), out.data() + at, 2 * n);
        done += n;
    }
}

std::vector<int16_t> slice(const std::vector<int16_t>& v, uint64_t from, uint64_t samples) {
    return std::vector<int16_t>(v.begin() + static_cast<long>(2 * from), v.begin() + static_cast<long>(2 * (from + samples)));
}

TEST(StudioPlayer, ASwitchIsHeardFromTheNextBarAsTheNewVersionPlaysThere) {
    const auto a = version(0), b = version(5);
    ASSERT_EQ(a->bar_samples[2], 2 * bar);
    StudioPlayer s;
    studio_create(s, *a, 0, 0xFFFFFFFFu, false);
    std::vector<int16_t> out;
    play(s, bar + bar / 2, out);  // halfway through bar 1
    studio_switch(s, *b, false);
    play(s, 2 * bar, out);
    EXPECT_EQ(slice(out, 0, 2 * bar), offline(*a, 0, 2 * bar));
    // From bar 2 on the new version, as rendered from bar 2, once the crossfade is over.
    EXPECT_EQ(slice(out, 2 * bar + studio_crossfade, bar), slice(offline(*b, 2 * bar, bar + studio_crossfade), studio_crossfade, bar));
    EXPECT_EQ(s.song_sample, out.size() / 2);
    EXPECT_EQ(studio_song_sample_at(s, 2 * bar + 10), 2 * bar + 10);
}

TEST(StudioPlayer, ASwitchNowKeepsThePartOfTheBarPlayed) {
    const auto a = version(0), b = version(5);
    StudioPlayer s;
    studio_create(s, *a, 0, 0xFFFFFFFFu, false);
    std::vector<int16_t> out;
    const uint64_t at = bar + bar / 4;
    play(s, at, out);
    studio_switch(s, *b, true);
    play(s, bar, out);
    EXPECT_EQ(slice(out, at + studio_crossfade, bar / 2), slice(offline(*b, at, bar), studio_crossfade, bar / 2));
}

TEST(StudioPlayer, ALoopStartsItsFirstBarAgainAndPauseStandsStill) {
    const auto a = version(0);
    StudioPlayer s;
    studio_create(s, *a, 1, 2, true);  // bars 1 and 2, looped
    std::vector<int16_t> out;
    play(s, 3 * bar, out);
    const std::vector<int16_t> range = offline(*a, bar, 2 * bar);
    EXPECT_EQ(slice(out, 0, 2 * bar), range);
    EXPECT_EQ(slice(out, 2 * bar + studio_crossfade, bar - studio_crossfade), slice(range, studio_crossfade, bar - studio_crossfade));
    EXPECT_EQ(s.song_sample, 2 * bar);  // bar 1 again, one bar into it

    s.paused = true;
    std::vector<int16_t> paused;
    play(s, 5000, paused);
    EXPECT_EQ(paused, std::vector<int16_t>(2 * 5000, 0));
    EXPECT_EQ(s.song_sample, 2 * bar);
    EXPECT_EQ(studio_song_sample_at(s, 3 * bar + 4000), 2 * bar);  // heard during the pause: still there

    // Without a loop the range ends: silence, and the engine says it is finished.
    StudioPlayer once;
    studio_create(once, *a, 4, 4, false);
    std::vector<int16_t> rest;
    play(once, bar + 3000, rest);
    EXPECT_TRUE(once.finished);
    EXPECT_EQ(slice(rest, bar, 3000), std::vector<int16_t>(2 * 3000, 0));
}

}  // namespace

namespace {

// The bar timing, made in one walk over the events, puts every bar where the player reaches its
// first tick: through tempo and signature changes, and past the last event.
TEST(StudioPlayer, BarTimesAreWhereThePlayerReachesEachBar) {
    std::string text =
        "ticks_per_beat 144\ntempo 125\nrows_per_beat 4\nchannel 1 program=pluck\n"
        "pattern p channel 1\n0 A3:100/3\n5 C4/2\n";
    for (int b = 0; b < 12; b += 2) text += "bar " + std::to_string(b) + ": p\n";
    text += "tempo 97 at 3\ntime_signature 3/4 at 5\ntempo 133 at 7\ntime_signature 7/8 at 9\nend 14\n";
    StudioVersion v;
    std::string error;
    ASSERT_TRUE(compile_song_text(text, "timing.song", v.tune, error)) << error;
    studio_time_version(v, 0);
    ASSERT_EQ(v.bar_samples.size(), 15u);
    for (uint32_t b = 0; b < v.bar_samples.size(); ++b) {
        const uint64_t tick = tune_bar_start(v.tune, b);
        EXPECT_EQ(v.bar_samples[b], tune_sample_of_tick(v.tune, static_cast<uint32_t>(tick), 44100)) << b;
    }
    // Every event time agrees with the player's own dispatch times.
    const std::vector<TuneTimePoint> points = tune_event_samples(v.tune, 44100);
    std::vector<uint64_t> ticks;
    for (const TuneTimePoint& p : points) ticks.push_back(p.tick);
    const std::vector<uint64_t> samples = tune_samples_of_ticks(v.tune, ticks, 44100);
    for (size_t i = 0; i < points.size(); ++i) EXPECT_EQ(samples[i], points[i].sample) << points[i].tick;
    EXPECT_LT(v.bar_samples[4], v.bar_samples[5]);
    EXPECT_EQ(v.end_sample, v.bar_samples[14]);
}

}  // namespace
