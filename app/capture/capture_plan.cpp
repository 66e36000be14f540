/*
 * Turns times into whole frames, cuts a frame range into segments, finds the audio position of a
 * frame, and writes and reads the segment note. It is integer arithmetic without shared state, so
 * separate processes given the same options reach the same boundaries.
 */
#include "app/capture/capture_plan.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr uint64_t bytes_per_second = 176400;  // 44,100 Hz, 16-bit stereo

}  // namespace

CaptureRange capture_range(double from, double to, int fps) {
    CaptureRange range;
    // Rounded to the nearest frame, halves upward: 1.25 s at 30 fps is 37.5 and gives frame 38.
    range.first_frame = std::llround(from * fps);
    range.end_frame = std::llround(to * fps);
    return range;
}

CaptureRange capture_range_of(const AppOptions& options) {
    const double from = options.from >= 0.0 ? options.from : 0.0;
    const double to = options.to >= 0.0 ? options.to : production_seconds;
    return capture_range(from, to, options.fps);
}

CaptureRange segment_range(const CaptureRange& range, int k, int n) {
    const int64_t total = range.end_frame - range.first_frame;
    CaptureRange segment;
    // Multiplying before dividing makes the end of segment k the start of k + 1: 10 frames in 3
    // segments give 0 to 3, 3 to 6 and 6 to 10.
    segment.first_frame = range.first_frame + total * (k - 1) / n;
    segment.end_frame = range.first_frame + total * k / n;
    return segment;
}

uint64_t audio_bytes_before_frame(int64_t frame, int fps) {
    const uint64_t bytes = static_cast<uint64_t>(frame) * bytes_per_second / static_cast<uint64_t>(fps);
    // Cut down to a whole stereo sample: frame 1 at 24 fps lies at 7350 bytes, which becomes 7348;
    // otherwise the channels would swap.
    return bytes - bytes % 4;
}

std::string format_segment_note(const SegmentNote& n) {
    char text[200];
    std::snprintf(text, sizeof text, "driftwane segment %d of %d frames %lld to %lld of %lld to %lld at %d fps %dx%d %s",
                  n.index, n.count, static_cast<long long>(n.frames.first_frame),
                  static_cast<long long>(n.frames.end_frame), static_cast<long long>(n.range.first_frame),
                  static_cast<long long>(n.range.end_frame), n.fps, n.width, n.height, n.lossless ? "rgb" : "yuv");
    return text;
}

bool parse_segment_note(const std::string& text, SegmentNote* note) {
    long long a = 0, b = 0, c = 0, d = 0;
    int consumed = 0;
    char kind[4] = {};
    SegmentNote n;
    // The pattern must match format_segment_note. %n is not counted among the 10 fields; it shows
    // that the whole text was used, so trailing text is refused.
    if (std::sscanf(text.c_str(), "driftwane segment %d of %d frames %lld to %lld of %lld to %lld at %d fps %dx%d %3s%n",
                    &n.index, &n.count, &a, &b, &c, &d, &n.fps, &n.width, &n.height, kind, &consumed) != 10 ||
        static_cast<size_t>(consumed) != text.size())
        return false;
    const std::string k = kind;
    if (k != "rgb" && k != "yuv") return false;
    n.lossless = k == "rgb";
    n.frames = CaptureRange{a, b};
    n.range = CaptureRange{c, d};
    if (n.count < 1 || n.index < 1 || n.index > n.count || n.fps < 1 || c >= d || n.width < 1 || n.height < 1)
        return false;
    *note = n;
    // Assigned only after all checks, so a refused text leaves the caller's note as it was.
    return true;
}
