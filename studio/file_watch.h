// Watches the files a song is built from: inotify on their folders (editors save through a new file
// and a rename, so the folder is watched, not the file), or polling their times and sizes every
// 100 ms where inotify is missing or DRIFTWANE_WATCH_POLL=1 asks for it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct FileStamp {
    std::string path;
    int64_t mtime_ns = 0;
    int64_t size = -1;
};

struct FileWatch {
    int inotify_fd = -1;
    std::vector<std::pair<int, std::string>> folders;  // watch descriptor and folder, for inotify
    std::vector<FileStamp> stamps;     // for polling and for the save time
    bool polling = false;
};

// Starts watching `files` (files or folders); false only when nothing can be watched.
bool watch_start(FileWatch& watch, const std::vector<std::string>& files);
// Waits up to `timeout_ms`; true when a watched file changed. A burst of changes (a save that writes
// and renames) is taken as one: it returns 30 ms after the last.
bool watch_wait(FileWatch& watch, int timeout_ms);
// The latest modification time of the watched files, in nanoseconds of the real-time clock.
int64_t watch_latest_change_ns(const FileWatch& watch);
void watch_stop(FileWatch& watch);
