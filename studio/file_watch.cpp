/*
 * Reports changes to a set of files, either from inotify events filtered by name or by comparing
 * stored times and sizes. watch_start picks the way and takes the first stamps, watch_wait is then
 * called again and again, and watch_stop closes the descriptor. The stamps are kept up in both
 * modes: polling detects changes with them, and inotify refreshes them after a change so that
 * watch_latest_change_ns is current.
 */
#include "studio/file_watch.h"

#if !defined(_WIN32)
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace {

// A path that cannot be read keeps time 0 and size -1, so a file that appears or vanishes counts
// as changed.
FileStamp stamp_of(const std::string& path) {
    FileStamp s{path, 0, -1};
#if defined(_WIN32)
    // Windows has no inotify: the watch polls, on the times and sizes the file system keeps.
    std::error_code ec;
    const auto time = fs::last_write_time(path, ec);
    if (!ec) {
        s.mtime_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
        s.size = fs::is_directory(path, ec) ? 0 : static_cast<int64_t>(fs::file_size(path, ec));
    }
    return s;
#else
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        s.mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        s.size = st.st_size;
    }
    return s;
#endif
}

// Goes through the whole list and stores each new stamp without stopping at the first difference,
// so that one save touching several files is not reported again by the next call.
bool restamp(FileWatch& watch) {
    bool changed = false;
    for (FileStamp& s : watch.stamps) {
        const FileStamp now = stamp_of(s.path);
        changed |= now.mtime_ns != s.mtime_ns || now.size != s.size;
        s = now;
    }
    return changed;
}

// Compares plain strings, so `path` has to be in the full form watch_start stored.
bool watched(const FileWatch& watch, const std::string& path) {
    for (const FileStamp& s : watch.stamps)
        if (s.path == path) return true;
    return false;
}

#if !defined(_WIN32)
// Reads what inotify has; true when an event names a watched file, or a file in a watched folder.
bool drain(FileWatch& watch) {
    // The buffer is read as inotify_event records, hence the alignment.
    alignas(struct inotify_event) char buffer[8192];
    bool relevant = false;
    for (;;) {
        const ssize_t n = ::read(watch.inotify_fd, buffer, sizeof buffer);
        // The descriptor does not block, so read fails once the queue is empty and ends the loop.
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const struct inotify_event*>(buffer + at);
            // A record is the fixed header plus e->len bytes of name, so the next one starts right
            // after both.
            at += static_cast<ssize_t>(sizeof(struct inotify_event) + e->len);
            // Events without a name concern the folder itself and not a file in it.
            if (!e->len) continue;
            const auto folder_of = std::find_if(watch.folders.begin(), watch.folders.end(),
                                                [&](const auto& f) { return f.first == e->wd; });
            if (folder_of == watch.folders.end()) continue;
            const std::string& folder = folder_of->second;
            const std::string name = e->name;
            // Skips files still being written under a temporary name, even in a watched folder;
            // the rename to the final name arrives as its own IN_MOVED_TO event.
            if (name.size() > 8 && name.compare(name.size() - 8, 8, ".partial") == 0) continue;
            relevant |= watched(watch, folder) || watched(watch, folder + "/" + name) ||
                        (folder == "." && watched(watch, name));
        }
    }
    return relevant;
}

#endif

}  // namespace

bool watch_start(FileWatch& watch, const std::vector<std::string>& files) {
    // Overwrites the old descriptor without closing it, so a running watch has to be stopped
    // before it is started anew.
    watch = FileWatch{};
    std::vector<std::string> paths;
    for (const std::string& f : files) {
        std::error_code ec;
        // weakly_canonical also accepts paths whose last parts do not exist yet, so a missing file
        // can be watched for. If it fails, the path is used as given.
        const fs::path full = fs::weakly_canonical(fs::absolute(f, ec), ec);
        paths.push_back(ec ? f : full.string());
        watch.stamps.push_back(stamp_of(paths.back()));
    }
#if !defined(_WIN32)
    const char* poll_only = std::getenv("DRIFTWANE_WATCH_POLL");
    if (!(poll_only && std::strcmp(poll_only, "1") == 0)) watch.inotify_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch.inotify_fd >= 0) {
        for (const std::string& f : paths) {
            std::error_code ec;
            const std::string folder = fs::is_directory(f, ec) ? f : fs::path(f).parent_path().string();
            const std::string name = folder.empty() ? "." : folder;
            // Files sharing a folder share one inotify watch.
            if (std::any_of(watch.folders.begin(), watch.folders.end(), [&](const auto& f) { return f.second == name; }))
                continue;
            const int wd = inotify_add_watch(watch.inotify_fd, name.c_str(),
                                             IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_MODIFY);
            if (wd >= 0) watch.folders.push_back({wd, name});
        }
        // With no folder to watch, the descriptor would never report anything, so polling takes
        // over.
        if (watch.folders.empty()) {
            ::close(watch.inotify_fd);
            watch.inotify_fd = -1;
        }
    }
#endif
    watch.polling = watch.inotify_fd < 0;
    return !watch.stamps.empty();
}

bool watch_wait(FileWatch& watch, int timeout_ms) {
    if (watch.polling) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        // The stamps are compared before the clock is, so a timeout of 0 still checks once. With
        // 250 ms the checks fall near 0, 100, 200 and 300 ms: the wait can overrun by one step.
        while (!restamp(watch)) {
            if (std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(timeout_ms, 100)));
        }
        // Let the rest of a save land, then take the stamps it left.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        // The result is dropped on purpose: these changes belong to the save being reported and
        // must not count as another.
        restamp(watch);
        return true;
    }
#if defined(_WIN32)
    return false;
#else
    pollfd p{watch.inotify_fd, POLLIN, 0};
    // An event for an unrelated file also ends the wait, with false and before the timeout, so
    // callers should not take false to mean that the full time has passed.
    if (::poll(&p, 1, timeout_ms) <= 0 || !drain(watch)) return false;
    // Settle: until 30 ms pass without an event for the song's files (other files in the folders,
    // a recording say, may change all the time), at most 500 ms.
    const auto started = std::chrono::steady_clock::now(), until = started + std::chrono::milliseconds(500);
    // Each relevant event restarts the 30 ms: events at 0 and 20 ms make the call return at about
    // 50 ms.
    auto quiet_from = started;
    while (std::chrono::steady_clock::now() < until) {
        if (::poll(&p, 1, 10) > 0 && drain(watch)) quiet_from = std::chrono::steady_clock::now();
        if (std::chrono::steady_clock::now() - quiet_from >= std::chrono::milliseconds(30)) break;
    }
    restamp(watch);
    return true;
#endif
}

int64_t watch_latest_change_ns(const FileWatch& watch) {
    int64_t latest = 0;
    for (const FileStamp& s : watch.stamps) latest = std::max(latest, s.mtime_ns);
    return latest;
}

void watch_stop(FileWatch& watch) {
#if !defined(_WIN32)
    // Together with the reset to -1 below, this makes a second call harmless.
    if (watch.inotify_fd >= 0) ::close(watch.inotify_fd);
#endif
    watch.inotify_fd = -1;
}
