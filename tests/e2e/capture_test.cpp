// The deterministic mode as a recorder: the range arithmetic, the option checks, and a whole run in
// which the pictures' clock, the schedule and the recorded audio agree.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "app/capture.h"
#include "app/deterministic_run.h"
#include "app/render_audio.h"
#include "audio/wav_file.h"
#include "director/director_state.h"
#include "director/music_sync.h"

namespace {

TEST(app_capture, range_and_audio_arithmetic) {
    const struct { double from, to; int fps; int64_t first, end; } cases[] = {
        {0.0, 241.92, 60, 0, 14515}, {3.0, 4.0, 30, 90, 120}, {1.92, 3.84, 60, 115, 230}, {0.0, 10.0, 24, 0, 240},
    };
    for (const auto& c : cases) {
        const CaptureRange r = capture_range(c.from, c.to, c.fps);
        EXPECT_EQ(r.first_frame, c.first) << c.from;
        EXPECT_EQ(r.end_frame, c.end) << c.to;
    }
    // 2,940 bytes a frame at 60 fps; whole samples always.
    EXPECT_EQ(audio_bytes_before_frame(1, 60), 2940u);
    EXPECT_EQ(audio_bytes_before_frame(14515, 60), 14515u * 2940u);
    EXPECT_EQ(audio_bytes_before_frame(1, 144), 1224u);  // 1,225 rounded down to a whole sample
    EXPECT_EQ(audio_bytes_before_frame(144, 144), 176400u);
}

TEST(app_capture, bad_ranges_are_refused_with_one_line) {
    const struct { double from, to; bool ok; } cases[] = {
        {-1, -1, true}, {10, 20, true}, {241.92, -1, false}, {300, -1, false}, {20, 10, false}, {5, 5, false},
        {-1, 0.001, false} /* no whole frame */,
    };
    for (const auto& c : cases) {
        AppOptions o;
        o.capture = "/tmp/x.mp4";
        o.from = c.from;
        o.to = c.to;
        char error[256] = {};
        EXPECT_EQ(check_capture_options(o, error, sizeof error), c.ok) << c.from << " " << c.to;
        if (!c.ok) {
            EXPECT_NE(error[0], '\0');
            EXPECT_EQ(std::string(error).find('\n'), std::string::npos);
        }
    }
}

// One whole run at 30 fps, logic only: every bar's first frame is within one frame of the bar's
// start in the recorded audio, shows the schedule's screen, and the recording equals the offline
// render sample for sample from its first byte (the virtual device has no start-up latency).
TEST(app_capture, whole_run_pictures_schedule_and_audio_agree) {
    const std::string dir = ::testing::TempDir();
    const std::string played = dir + "/capture_test_played.wav";
    const std::string offline = dir + "/capture_test_offline.wav";
    AppOptions options;
    options.fps = 30;
    options.width = 400;
    options.height = 225;
    ASSERT_TRUE(deterministic_begin(options, played.c_str()));

    const CaptureRange range = capture_range(0.0, production_seconds, options.fps);
    int bar_seen = 0;
    while (deterministic_frame_index() < range.end_frame) {
        deterministic_frame(false);
        const int64_t frame = deterministic_frame_index();
        if (sync_state.order > bar_seen && sync_state.order < 126) {
            const int bar = sync_state.order;
            EXPECT_EQ(bar, bar_seen + 1) << "a bar was skipped at frame " << frame;
            // The bar's first sample is played at bar x 1.92 s in the recording.
            const double bar_start = bar * 1.92;
            EXPECT_LE(std::fabs(static_cast<double>(frame) / options.fps - bar_start), 1.0 / options.fps + 1e-6) << bar;
            // The screen the schedule gives for that moment.
            int expected = 0;
            while (expected < screen_count - 1 && screen_end_times[expected] <= bar_start + 1e-4) ++expected;
            EXPECT_EQ(director_state.screen_index, expected) << "bar " << bar;
            bar_seen = bar;
        }
        deterministic_step();
    }
    EXPECT_EQ(bar_seen, 125);
    deterministic_end();

    ASSERT_EQ(run_render_audio(offline.c_str(), nullptr), 0);
    WavData a, b;
    ASSERT_TRUE(read_wav_file(played.c_str(), a));
    ASSERT_TRUE(read_wav_file(offline.c_str(), b));
    // The recording covers the frames of the run: 241.92 s at 30 fps is 7,257.6 frames, so it stops
    // within one frame of the render's end.
    ASSERT_GE(a.values.size() + 2 * 1470, b.values.size());
    const size_t n = std::min(a.values.size(), b.values.size());
    size_t first_difference = n;
    for (size_t i = 0; i < n; ++i)
        if (a.values[i] != b.values[i]) {
            first_difference = i;
            break;
        }
    EXPECT_EQ(first_difference, n) << "recorded audio differs from the offline render at value " << first_difference;
    std::remove(played.c_str());
    std::remove(offline.c_str());
}

}  // namespace
