// What a capture records: the frames of a range at a frame rate, how segments cut it, how much
// audio comes before a frame, and the note a segment's video carries so that parts can be joined.
#pragma once

#include <cstdint>
#include <string>

#include "app/command_line.h"
#include "app/production_length.h"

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
