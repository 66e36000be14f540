// The capture's progress on standard error: frames done, frames per second and the time left. On a
// terminal one line redrawn in place; into a pipe or a log, one line every few seconds.
#pragma once

#include <chrono>
#include <cstdint>

class CaptureProgress {
public:
    explicit CaptureProgress(int64_t total_frames);
    // Shows `done` frames of the total when it is time to (every call may ask).
    void update(int64_t done);
    // Ends the line on a terminal.
    void finish();
    double seconds() const;

private:
    using clock = std::chrono::steady_clock;
    int64_t total_;
    bool terminal_;
    clock::time_point start_;
    clock::time_point last_shown_;
    int64_t last_done_ = -1;
};
