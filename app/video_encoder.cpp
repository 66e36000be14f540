/*
 * Runs ffmpeg as a child process, first to encode raw frames sent through a pipe, then to join the
 * resulting video with a sound file. The encoder must be started, written to and finished in that
 * order. Finishing closes the pipe, which is how ffmpeg learns that the frames have ended, and the
 * video file is complete only after that. A failed write is remembered in the encoder and makes
 * the finish report failure too.
 */
#include "app/video_encoder.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace {

bool is_executable(const std::string& path) {
    struct stat info{};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Starts argv[0] with the given file descriptor as its standard input (or ours when -1).
int spawn(const std::vector<std::string>& args, int stdin_fd, int close_in_child) {
    // The pointers refer into args, which outlives the posix_spawn call; the list must end with a
    // null pointer.
    std::vector<char*> argv;
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdin_fd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, stdin_fd, 0);
        posix_spawn_file_actions_addclose(&actions, stdin_fd);
    }
    // A child that kept the pipe's write end open would never see end of input on its read end,
    // and waiting for it would not return.
    if (close_in_child >= 0) posix_spawn_file_actions_addclose(&actions, close_in_child);
    pid_t pid = -1;
    // argv[0] is used as a path and not searched for on PATH. The error number is the return
    // value, not errno.
    const int result = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) {
        std::fprintf(stderr, "driftwane: cannot start %s: %s\n", argv[0], std::strerror(result));
        return -1;
    }
    return pid;
}

bool wait_success(int pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        // A signal can interrupt the wait, which is then repeated; any other error counts as
        // failure.
        if (errno != EINTR) return false;
    }
    // A child ended by a signal has no exit status and counts as failed.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool video_export_supported() { return true; }

std::string find_ffmpeg() {
    // A set, non-empty variable is final: if it names no executable file the result is empty, with
    // no fallback to PATH.
    if (const char* chosen = std::getenv("DRIFTWANE_FFMPEG"); chosen && *chosen)
        return is_executable(chosen) ? std::string(chosen) : std::string();
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // Takes PATH apart at the colons: "/a:/b" tries /a/ffmpeg, then /b/ffmpeg. Empty entries are
    // skipped.
    while (start <= dirs.size()) {
        const size_t end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty() && is_executable(dir + "/ffmpeg")) return dir + "/ffmpeg";
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return {};
}

bool video_encoder_start(VideoEncoder& encoder, const std::string& ffmpeg, const std::string& video_path,
                         int width, int height, int fps) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    // A vanished encoder must show up as a failed write, not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const std::vector<std::string> args = {
        ffmpeg, "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24",
        "-s", size, "-framerate", std::to_string(fps), "-i", "pipe:0", "-an", "-c:v", "libx264", "-preset",
        "medium", "-crf", "16", "-pix_fmt", "yuv420p", "-movflags", "+faststart", video_path};
    const int pid = spawn(args, fds[0], fds[1]);
    // The parent gives up its copy of the read end, so that writes fail once the child has gone
    // instead of filling a pipe nobody reads.
    close(fds[0]);
    if (pid < 0) {
        close(fds[1]);
        return false;
    }
    encoder = VideoEncoder{pid, fds[1], width, height, false};
    return true;
}

bool video_encoder_write(VideoEncoder& encoder, const uint8_t* rgb) {
    if (encoder.failed || encoder.pipe_fd < 0) return false;
    // Three bytes per pixel without row padding: 1280 x 720 is 2764800 bytes. The pipe may take
    // fewer per write, so the loop goes on from where the last one stopped.
    size_t left = static_cast<size_t>(encoder.width) * static_cast<size_t>(encoder.height) * 3;
    while (left > 0) {
        const ssize_t n = write(encoder.pipe_fd, rgb, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            encoder.failed = true;
            return false;
        }
        rgb += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

bool video_encoder_finish(VideoEncoder& encoder) {
    // Closed before the wait: ffmpeg reads until end of input, so the opposite order would leave
    // both processes waiting for each other.
    if (encoder.pipe_fd >= 0) close(encoder.pipe_fd);
    encoder.pipe_fd = -1;
    // The wait comes before the test of failed, so the child is collected even after a broken
    // write.
    const bool ok = encoder.pid > 0 && wait_success(encoder.pid) && !encoder.failed;
    encoder.pid = -1;
    return ok;
}

bool mux_video_and_audio(const std::string& ffmpeg, const std::string& video_path, const std::string& wav_path,
                         const std::string& out_path) {
    const std::vector<std::string> args = {
        ffmpeg, "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-i", video_path, "-i", wav_path,
        "-map", "0:v:0", "-map", "1:a:0", "-c:v", "copy", "-c:a", "aac", "-b:a", "256k", "-ar", "44100",
        "-movflags", "+faststart", "-f", "mp4", out_path};
    const int pid = spawn(args, -1, -1);
    return pid > 0 && wait_success(pid);
}
