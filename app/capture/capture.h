// Recording the production to video: every frame at exactly 1/fps seconds in the deterministic
// mode, with the audio exactly as the virtual sound device played it. A capture runs in one
// process, or in several at once (--jobs), each rendering segments of the range; segments can also
// be rendered on other machines (--segment) and joined (--join).
#pragma once

#include <cstdint>
#include <string>

#include "app/capture/capture_plan.h"
#include "app/command_line.h"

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
