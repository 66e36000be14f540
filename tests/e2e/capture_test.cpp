// The deterministic mode as a recorder: the range arithmetic, the option checks, and a whole run in
// which the pictures' clock, the schedule and the recorded audio agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "app/capture/capture.h"
#include "app/capture/capture_interrupted.h"
#include "app/capture/frame_writer.h"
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

TEST(app_capture, segments_cover_the_range_frame_for_frame) {
    const struct { int64_t first, end; int n; } cases[] = {
        {0, 14515, 1}, {0, 14515, 7}, {0, 14515, 45}, {6000, 6010, 10}, {3, 10, 3}, {115, 230, 4},
    };
    for (const auto& c : cases) {
        const CaptureRange range{c.first, c.end};
        int64_t next = c.first, shortest = c.end, longest = 0;
        for (int k = 1; k <= c.n; ++k) {
            const CaptureRange s = segment_range(range, k, c.n);
            EXPECT_EQ(s.first_frame, next) << "segment " << k << " of " << c.n << " leaves a gap or overlaps";
            shortest = std::min(shortest, s.end_frame - s.first_frame);
            longest = std::max(longest, s.end_frame - s.first_frame);
            next = s.end_frame;
        }
        EXPECT_EQ(next, c.end) << c.n;
        EXPECT_LE(longest - shortest, 1) << "segments of " << c.n << " are uneven";
        EXPECT_GE(shortest, 1);
    }
}

TEST(app_capture, an_interrupted_capture_keeps_frames_only_up_to_the_first_gap) {
    // 40 frames from frame 100 in 4 segments of 10.
    const CaptureRange range{100, 140};
    const SegmentOutcome done{true, 10, 10};
    const struct { std::vector<SegmentOutcome> segments; int64_t kept; const char* what; } cases[] = {
        {{done, done, done, done}, 40, "all complete"},
        {{{false, 4, 6}, done, done, {false, 3, 3}}, 4, "the first stopped: later segments do not count"},
        {{done, {false, 0, 2}, done, done}, 10, "the second wrote nothing it kept in order"},
        {{done, done, {false, 7, 7}, {false, 0, 0}}, 27, "stopped in the third"},
        {{{false, 10, 10}, {false, 10, 10}, {false, 5, 5}, done}, 25,
         "stopped after writing all their frames (segment 1 runs on for the audio): whole"},
        {{done, {false, 99, 99}, {false, 0, 0}, done}, 20, "a count beyond the segment is its length"},
        {{{false, 0, 0}, {false, 0, 0}, {false, 0, 0}, {false, 0, 0}}, 0, "nothing written"},
    };
    for (const auto& c : cases) EXPECT_EQ(unbroken_frames(range, c.segments), c.kept) << c.what;
}

TEST(app_capture, segment_notes_read_back_and_foreign_text_is_refused) {
    SegmentNote note;
    note.index = 3;
    note.count = 45;
    note.frames = {968, 1290};
    note.range = {0, 14515};
    note.fps = 60;
    note.width = 1920;
    note.height = 1080;
    note.lossless = true;
    SegmentNote back;
    ASSERT_TRUE(parse_segment_note(format_segment_note(note), &back));
    EXPECT_EQ(back.index, 3);
    EXPECT_EQ(back.count, 45);
    EXPECT_EQ(back.frames.first_frame, 968);
    EXPECT_EQ(back.frames.end_frame, 1290);
    EXPECT_EQ(back.range.end_frame, 14515);
    EXPECT_EQ(back.fps, 60);
    EXPECT_EQ(back.width, 1920);
    EXPECT_EQ(back.height, 1080);
    EXPECT_TRUE(back.lossless);
    const std::string refused[] = {
        "", "Lavf59.27.100", "driftwane segment 4 of 3 frames 0 to 1 of 0 to 3 at 60 fps 400x225 yuv",
        "driftwane segment 0 of 3 frames 0 to 1 of 0 to 3 at 60 fps 400x225 yuv",
        "driftwane segment 1 of 3 frames 0 to 1 of 0 to 3 at 60 fps 400x225 yuv and more",
        "driftwane segment 1 of 3 frames 0 to 1 of 5 to 3 at 60 fps 400x225 yuv",
        "driftwane segment 1 of 3 frames 0 to 1 of 0 to 3 at 60 fps 400x225 hsv",
        "driftwane segment 1 of 3 frames 0 to 1 of 0 to 3 at 60 fps",
    };
    for (const std::string& text : refused) EXPECT_FALSE(parse_segment_note(text, &back)) << text;
}

TEST(app_capture, job_count_follows_the_option_the_processors_and_the_range) {
    const struct { int jobs; double to; int fps; int segment_count; int processors; int expected; } cases[] = {
        {4, -1, 60, 0, 15, 4},   // as asked
        {0, -1, 60, 0, 15, 7},   // chosen: two rasterizer threads a process
        {0, -1, 60, 0, 1, 1},    // one processor: one process
        {8, 3, 60, 0, 15, 1},    // 3 s of frames are not worth a second process
        {8, 10, 60, 0, 15, 5},   // 10 s: one process per 2 s
        {8, -1, 60, 4, 15, 1},   // a segment is one process
    };
    for (const auto& c : cases) {
        AppOptions o;
        o.capture = "out";
        o.jobs = c.jobs;
        o.to = c.to;
        o.fps = c.fps;
        o.segment_count = c.segment_count;
        o.segment_index = c.segment_count > 0 ? 1 : 0;
        EXPECT_EQ(capture_job_count(o, c.processors), c.expected) << c.jobs << " " << c.to << " " << c.processors;
    }
}

// The writer threads: every frame handed over is written once, one writer keeps the order, and a
// failed write stops the writer taking frames.
struct WriteLog {
    std::mutex mutex;
    std::vector<int64_t> indices;
    std::vector<uint8_t> first_bytes;
    int64_t fail_at = -1;
};

bool log_write(void* user, int64_t index, const uint8_t* rgb) {
    auto* log = static_cast<WriteLog*>(user);
    std::lock_guard<std::mutex> lock(log->mutex);
    log->indices.push_back(index);
    log->first_bytes.push_back(rgb[0]);
    return index != log->fail_at;
}

TEST(app_capture, frame_writer_writes_every_frame_once_in_order_with_one_thread) {
    for (int threads : {1, 3}) {
        WriteLog log;
        {
            FrameWriter writer(16, 3, threads, log_write, &log);
            for (int64_t i = 0; i < 200; ++i) {
                uint8_t* pixels = writer.acquire();
                ASSERT_NE(pixels, nullptr);
                std::fill_n(pixels, 16, static_cast<uint8_t>(i));
                writer.submit(i);
            }
            EXPECT_TRUE(writer.finish());
        }
        ASSERT_EQ(log.indices.size(), 200u) << threads;
        for (size_t i = 0; i < log.indices.size(); ++i)
            EXPECT_EQ(log.first_bytes[i], static_cast<uint8_t>(log.indices[i])) << "a buffer was reused too early";
        if (threads == 1) {
            EXPECT_TRUE(std::is_sorted(log.indices.begin(), log.indices.end()));
        } else {
            EXPECT_EQ(std::set<int64_t>(log.indices.begin(), log.indices.end()).size(), 200u);
        }
    }
    WriteLog failing;
    failing.fail_at = 5;
    FrameWriter writer(16, 2, 1, log_write, &failing);
    int64_t handed = 0;
    for (; handed < 100; ++handed) {
        uint8_t* pixels = writer.acquire();
        if (!pixels) break;
        pixels[0] = 0;
        writer.submit(handed);
    }
    EXPECT_FALSE(writer.finish());
    EXPECT_LT(handed, 100) << "the writer kept taking frames after a failed write";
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
            while (expected < schedule_length() - 1 && screen_end_time(expected) <= bar_start + 1e-4) ++expected;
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
