// The studio's playback engine against offline renders: a switch at the next bar plays the new
// version from that bar exactly as a render of it from there would, after a 256-sample crossfade;
// a switch "now" keeps the part of the bar played; a loop starts its first bar again; pause stands
// still.
#include <gtest/gtest.h>

#include <cmath>

#include "audio/audio_output.h"
#include "song/song_text.h"
#include "studio/player.h"
#include "song/tune_image.h"
#include "studio/offline_render.h"
#include "song/tune_bars.h"
#include "song/tune_timing.h"
#include "studio/studio_keys.h"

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

// Power of one frequency over the left side of 1,000 samples from `from` (Goertzel).
double power_at(const std::vector<int16_t>& v, uint64_t from, double hz) {
    const double c = 2.0 * std::cos(2.0 * 3.14159265358979 * hz / 44100.0);
    double s1 = 0, s2 = 0;
    for (uint64_t i = from; i < from + 1000; ++i) {
        const double x = v[2 * i] + c * s1 - s2;
        s2 = s1;
        s1 = x;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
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

// Two parts, a held bass on channel 2 under plucks on channel 1, for the faders.
std::unique_ptr<StudioVersion> two_parts() {
    const std::string text =
        "ticks_per_beat 144\ntempo 125\nrows_per_beat 4\nchannel 1 program=pluck\nchannel 2 program=bass\n"
        "pattern p channel 1\n0 A3/3\n4 C4/3\n8 E4/3\n12 A4/3\npattern b channel 2\n0 A1/16\n"
        "bar 0-3: p b\nend 4\n";
    auto v = std::make_unique<StudioVersion>();
    std::string error;
    EXPECT_TRUE(compile_song_text(text, "two.song", v->tune, error)) << error;
    EXPECT_TRUE(encode_tune_image(v->tune, v->image, error)) << error;
    studio_time_version(*v, 2 * 44100);
    studio_count_beats(*v);
    return v;
}

std::vector<int16_t> offline_heard(const StudioVersion& v, uint64_t samples, uint16_t heard) {
    std::vector<int16_t> pcm;
    std::string error;
    EXPECT_TRUE(render_image(v.image, 0, samples, pcm, error, heard)) << error;
    return pcm;
}

int largest_difference(const std::vector<int16_t>& a, const std::vector<int16_t>& b, uint64_t from, uint64_t to) {
    int difference = 0;
    for (uint64_t i = 2 * from; i < 2 * to; ++i) difference = std::max(difference, std::abs(a[i] - b[i]));
    return difference;
}

int largest_step(const std::vector<int16_t>& v, uint64_t from, uint64_t to) {
    int step = 0;
    for (uint64_t i = from + 1; i < to; ++i) step = std::max(step, std::abs(v[2 * i] - v[2 * i - 2]));
    return step;
}

// A mute is heard within the audio block after the key: the channel's fader glides down over one
// synthesizer frame (no click) and from there the output is the other channel alone, as rendered
// with that channel's fader down from the start. Unmuting brings it back as quickly.
TEST(StudioPlayer, AMuteActsWithinOneBlockWithoutAClick) {
    const auto v = two_parts();
    StudioPlayer s;
    studio_create(s, *v, 0, 0xFFFFFFFFu, false);
    std::vector<int16_t> out;
    constexpr uint32_t block = 1024;
    std::vector<float> buffer(2 * block);
    auto fill = [&](uint32_t blocks) {
        for (uint32_t b = 0; b < blocks; ++b) {
            studio_fill(s, buffer.data(), block);
            const size_t at = out.size();
            out.resize(at + 2 * block);
            audio_convert(buffer.data(), out.data() + at, 2 * block);
        }
    };
    fill(20);
    s.muted = 1;  // channel 1, as the key sets it between two fills
    fill(20);
    const uint64_t muted_from = 20 * block, whole = 40 * block;
    const std::vector<int16_t> bass_alone = offline_heard(*v, whole, 2), both = offline_heard(*v, whole, 0xFFFF);
    EXPECT_EQ(slice(out, 0, muted_from), slice(both, 0, muted_from));
    EXPECT_NE(slice(out, muted_from + 256, block), slice(both, muted_from + 256, block));
    // Within a value: the main bus's DC blocker still remembers the muted channel's last notes.
    EXPECT_LE(largest_difference(out, bass_alone, muted_from + 256, whole), 1);
    EXPECT_LE(largest_step(out, muted_from - 64, muted_from + 256), largest_step(both, muted_from - 64, muted_from + 256) + 64);

    s.muted = 0;
    fill(4);
    const std::vector<int16_t> again = offline_heard(*v, whole + 4 * block, 0xFFFF);
    EXPECT_LE(largest_difference(out, again, whole + 256, whole + 4 * block), 1);
}

// Looping the whole song: its first bar follows its last on the beat, with no tail or gap between.
TEST(StudioPlayer, TheWholeSongLoopsAtItsEnd) {
    const auto a = version(0);
    StudioPlayer s;
    studio_create(s, *a, 0, 0xFFFFFFFFu, true);
    std::vector<int16_t> out;
    play(s, 7 * bar, out);
    EXPECT_EQ(s.song_sample, bar);
    const std::vector<int16_t> from_start = offline(*a, 0, bar);
    EXPECT_EQ(slice(out, 6 * bar + studio_crossfade, bar - studio_crossfade), slice(from_start, studio_crossfade, bar - studio_crossfade));
    EXPECT_EQ(studio_song_sample_at(s, 6 * bar + 100), 100u);
}

// A seek starts the bar asked for at the next fill; a count-in plays the first bar's beats alone
// (accented on the first) and the song then starts as it would without it.
TEST(StudioPlayer, SeekAndCountIn) {
    const auto a = version(0);
    studio_count_beats(*a);
    ASSERT_EQ(a->bar_beats.size(), 6u);
    EXPECT_EQ(a->bar_beats[0], 4);
    StudioPlayer s;
    studio_create(s, *a, 0, 0xFFFFFFFFu, false);
    std::vector<int16_t> out;
    play(s, 3000, out);
    s.seek_bar = 3;
    play(s, bar, out);
    EXPECT_EQ(slice(out, 3000 + studio_crossfade, bar - studio_crossfade),
              slice(offline(*a, 3 * bar, bar), studio_crossfade, bar - studio_crossfade));

    StudioPlayer counted;
    studio_create(counted, *a, 0, 0xFFFFFFFFu, false);
    studio_count_in(counted, *a);
    std::vector<int16_t> in;
    play(counted, 2 * bar, in);
    for (uint64_t beat = 0; beat < 4; ++beat) {
        const uint64_t at = beat * bar / 4;
        EXPECT_GT(largest_step(in, at, at + 200), 1000) << "beat " << beat;
        EXPECT_EQ(slice(in, at + studio_click_length, 1000), std::vector<int16_t>(2000, 0)) << "beat " << beat;
    }
    int loudest = 0;
    for (uint64_t i = 0; i < 2 * bar; ++i) loudest = std::max(loudest, std::abs(static_cast<int>(in[i])));
    EXPECT_GT(loudest, 6000);  // a click at a quarter of full scale, not more
    EXPECT_LT(loudest, 8300);
    EXPECT_GT(power_at(in, 0, 1500.0), 10 * power_at(in, 0, 1000.0));      // the bar's first: 1.5 kHz
    EXPECT_GT(power_at(in, bar / 4, 1000.0), 10 * power_at(in, bar / 4, 1500.0));
    EXPECT_EQ(slice(in, bar, bar), offline(*a, 0, bar));
}

// The held peak: it stays for about a second whatever reads it, then falls to what sounds now; the
// mix's overs are counted, never reset by a look.
TEST(StudioPlayer, PeaksHoldForASecond) {
    const auto a = version(0);
    StudioPlayer s;
    studio_create(s, *a, 0, 0xFFFFFFFFu, false);
    std::vector<int16_t> out;
    play(s, bar / 4, out);
    const float loud = s.mix_meter.held, channel = s.channel_meters[0].held;
    ASSERT_GT(loud, 0.05f);
    ASSERT_GT(channel, 0.05f);
    // One channel alone and no shared effects: its meter reads what the mix's does (on the mix's
    // scale, after the strip's volume), give or take the meter's decay within a block.
    EXPECT_NEAR(peak_meter_dbfs(channel), peak_meter_dbfs(loud), 1.0);
    s.paused = true;  // silence from here
    play(s, 44100 / 2, out);
    EXPECT_EQ(s.mix_meter.held, loud);
    EXPECT_EQ(s.mix_meter.level, 0.0f);
    EXPECT_EQ(s.channel_meters[0].held, channel);
    play(s, 44100 * 6 / 10, out);
    EXPECT_EQ(s.mix_meter.held, 0.0f);

    PeakMeter m;
    peak_meter_add(m, 1.2f, 3, 512);
    peak_meter_add(m, 0.1f, 0, 512);
    EXPECT_EQ(m.held, 1.2f);
    EXPECT_EQ(m.overs, 3u);
}

// The keys: single presses, and the ones that take what follows.
TEST(StudioKeys, PressesAndSequences) {
    struct Case {
        const char* keys;
        KeyAction action;
        uint32_t value;
    };
    const Case cases[] = {
        {"q", KeyAction::quit, 0},       {" ", KeyAction::pause, 0},        {"l", KeyAction::loop, 0},
        {"1", KeyAction::mute, 0},       {"0", KeyAction::mute, 9},         {"+1", KeyAction::mute, 10},
        {"+6", KeyAction::mute, 15},     {"+7", KeyAction::none, 0},        {"s3", KeyAction::solo, 2},
        {"s+6", KeyAction::solo, 15},    {"a", KeyAction::all_sound, 0},    {"]", KeyAction::next_bar, 0},
        {"[", KeyAction::previous_bar, 0}, {"g12\n", KeyAction::go_to_bar, 12}, {"g1\x7f" "7\r", KeyAction::go_to_bar, 7},
        {"g\n", KeyAction::none, 0},     {"g5\x1b", KeyAction::none, 0},   {"r4", KeyAction::loop_bars, 4},
        {"r8", KeyAction::loop_bars, 8}, {"r5", KeyAction::none, 0},        {"c", KeyAction::click, 0},
        {"sq", KeyAction::none, 0},
    };
    for (const Case& c : cases) {
        KeyReader reader;
        KeyCommand last;
        for (const char* k = c.keys; *k; ++k) last = read_key(reader, static_cast<unsigned char>(*k));
        EXPECT_EQ(last.action, c.action) << c.keys;
        EXPECT_EQ(last.value, c.value) << c.keys;
        EXPECT_EQ(read_key(reader, '2').action, KeyAction::mute) << c.keys << ": a sequence left something behind";
    }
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
