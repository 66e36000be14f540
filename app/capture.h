// Recording the production to video: every frame at exactly 1/fps seconds in the deterministic
// mode, with the audio exactly as the virtual sound device played it. A capture runs in one
// process, or in several at once (--jobs), each rendering segments of the range; segments can also
// be rendered on other machines (--segment) and joined (--join).
#pragma once

#include <cstdint>
#include <string>

#include "app/command_line.h"

// One whole run of the production, in seconds: 126 bars of 1.92 s, ending at the wrap.
constexpr double production_seconds = 241.92;

// The frames [first, end) a capture of [from, to) records at fps: frame n shows time n / fps.
struct CaptureRange {
    int64_t first_frame = 0;
    int64_t end_frame = 0;
};
CaptureRange capture_range(double from, double to, int fps);
// The range of the options (--from, --to and --fps, with their defaults).
CaptureRange capture_range_of(const AppOptions& options);
// Segment k (1..n) of a range: whole frames, the segments one after the other with no gap.
CaptureRange segment_range(const CaptureRange& range, int k, int n);
// Audio bytes played before frame n (44,100 Hz, 4 bytes a sample, whole samples).
uint64_t audio_bytes_before_frame(int64_t frame, int fps);

// The note a segment's video carries in its metadata, and reading it back. False when `text` is
// not such a note.
struct SegmentNote {
    int index = 0, count = 0;
    CaptureRange frames;  // the segment's own frames
    CaptureRange range;   // the whole capture's
    int fps = 0;
    // The picture: parts join only when they were encoded alike.
    int width = 0, height = 0;
    bool lossless = false;
};
std::string format_segment_note(const SegmentNote& note);
bool parse_segment_note(const std::string& text, SegmentNote* note);

// Checks the options of a capture; writes one line to error and returns false when they are bad.
bool check_capture_options(const AppOptions& options, char* error, int error_size);

// How many processes a capture runs at once: --jobs, or chosen from the processors, and never more
// than the range has segments worth starting a process for.
int capture_job_count(const AppOptions& options, int processors);

// Whether this process is a segment process started by a parallel capture (which speaks for it).
bool capture_child_process();

// Runs the capture; returns the exit code (0 done, 1 failed or interrupted, 2 bad options).
int run_capture(const AppOptions& options);
// Runs --join; returns the exit code.
int run_join(const AppOptions& options);
