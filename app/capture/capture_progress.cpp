/*
 * Prints throttled progress lines with a rate and an estimate of the time left. The constructor
 * starts the clock, update may be called as often as the caller likes, and finish closes the line.
 */
#include "app/capture/capture_progress.h"

#include <cstdio>

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#else
#include <unistd.h>
#endif

namespace {
// How often a line goes into a pipe or a log, and the terminal line at most.
constexpr auto log_interval = std::chrono::seconds(5);
constexpr auto terminal_interval = std::chrono::milliseconds(250);
}  // namespace

// Descriptor 2 is standard error, where the lines go.
CaptureProgress::CaptureProgress(int64_t total_frames)
    : total_(total_frames), terminal_(isatty(2) != 0), start_(clock::now()), last_shown_(start_) {}

double CaptureProgress::seconds() const { return std::chrono::duration<double>(clock::now() - start_).count(); }

void CaptureProgress::update(int64_t done) {
    const auto now = clock::now();
    const bool last = done >= total_;
    // An unchanged count is not shown again. The final count ignores the interval, so a capture
    // that reaches its total shows 100%.
    if (done == last_done_ || (!last && now - last_shown_ < (terminal_ ? terminal_interval : log_interval))) return;
    last_shown_ = now;
    last_done_ = done;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double rate = seconds > 0.0 ? static_cast<double>(done) / seconds : 0.0;
    // Based on the average since the start: 300 of 1200 frames in 10 s is 30 fps, leaving 900 / 30
    // = 30 s.
    const double left = rate > 0.0 ? static_cast<double>(total_ - done) / rate : 0.0;
    const double percent = total_ > 0 ? 100.0 * static_cast<double>(done) / static_cast<double>(total_) : 100.0;
    const int left_seconds = static_cast<int>(left + 0.5);
    std::fprintf(stderr, "%scapture %5.1f%%  frame %lld/%lld  %5.1f fps  %d:%02d left%s", terminal_ ? "\r" : "",
                 percent, static_cast<long long>(done), static_cast<long long>(total_), rate, left_seconds / 60,
                 left_seconds % 60, terminal_ ? " " : "\n");
    std::fflush(stderr);
}

void CaptureProgress::finish() {
    // last_done_ is still -1 when nothing was shown, and then there is no line to end.
    if (terminal_ && last_done_ >= 0) std::fputc('\n', stderr);
    std::fflush(stderr);
}
