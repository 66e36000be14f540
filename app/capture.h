// Recording the production to video: every frame at exactly 1/fps seconds in the deterministic
// mode, with the audio exactly as the virtual sound device played it.
#pragma once

#include <cstdint>

#include "app/command_line.h"

// One whole run of the production, in seconds: 126 bars of 1.92 s, ending at the wrap.
constexpr double production_seconds = 241.92;

// The frames [first, end) a capture of [from, to) records at fps: frame n shows time n / fps.
struct CaptureRange {
    int64_t first_frame = 0;
    int64_t end_frame = 0;
};
CaptureRange capture_range(double from, double to, int fps);
// Audio bytes played before frame n (44,100 Hz, 4 bytes a sample, whole samples).
uint64_t audio_bytes_before_frame(int64_t frame, int fps);

// Checks the options of a capture; writes one line to error and returns false when they are bad.
bool check_capture_options(const AppOptions& options, char* error, int error_size);

// Runs the capture; returns the exit code (0 done, 1 failed or interrupted, 2 bad options).
int run_capture(const AppOptions& options);
