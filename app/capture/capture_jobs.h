// A capture in several processes at once: the range is cut into segments, each rendered by a
// process of its own (with its own offscreen GL context and a share of the rasterizer's threads) as
// --segment K/N, so the result is exactly that of the same segments rendered anywhere and joined.
#pragma once

#include "app/command_line.h"

// Set in the environment of the segment processes: they report progress to the parent.
inline constexpr const char* capture_child_variable = "DRIFTWANE_CAPTURE_CHILD";

// The number of processes a capture runs at once when --jobs is not given.
int default_capture_jobs(int processors);

// Runs the capture in `jobs` processes; the exit code.
int run_parallel_capture(const AppOptions& options, int jobs);
