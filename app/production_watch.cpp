/*
 * A background thread notices saves and the main thread applies them, so compiling and GL work
 * stay off the watcher. The two share the watch object: the thread posts a save time in saved_ns,
 * and apply_production_changes takes it, compiles the text, builds the shaders and swaps the
 * production in. The new file list goes back to the thread under files_lock, announced by
 * files_changed. After the frame is drawn, report_applied_change prints the delay and clears the
 * time kept for it.
 */
#include "app/production_watch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/production_source.h"
#include "director/director.h"
#include "director/production_model.h"
#include "director/sync_state.h"
#include "production/production_text.h"
#include "production/user_shaders.h"
#include "studio/file_watch.h"

namespace {

struct Watch {
    std::string path;
    std::thread thread;
    std::atomic<bool> exit{false};
    std::mutex files_lock;
    std::vector<std::string> files;  // to watch; replaced after each applied version
    std::atomic<bool> files_changed{false};
    std::atomic<int64_t> saved_ns{0};  // save time of a change not yet applied; 0: none
    // Needs no atomic: only the functions called from the main loop touch it, never the thread.
    int64_t applied_save_ns = 0;       // of the version the next frame shows

    // A process that ends from inside the loop (the display lost) still stops the thread.
    ~Watch() {
        // The destructor's body runs before the members are destroyed, so the thread has ended
        // before the lock and list it uses go away.
        exit = true;
        if (thread.joinable()) thread.join();
    }
};
Watch watch;

// System clock rather than a steady one, because the result is compared with file modification
// times.
int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::vector<std::string> files_of(const Production& p, const std::string& path) {
    std::vector<std::string> files = {path};
    for (const UserShader& s : p.shaders) files.push_back(s.file);
    return files;
}

// A file's modification time and size; (0, -1) when it cannot be read.
std::pair<int64_t, int64_t> stamp_of(const std::string& path) {
    std::error_code ec;
    const auto time = std::filesystem::last_write_time(path, ec);
    if (ec) return {0, -1};
    const auto size = std::filesystem::file_size(path, ec);
    const auto since = std::chrono::file_clock::to_sys(time).time_since_epoch();
    return {std::chrono::duration_cast<std::chrono::nanoseconds>(since).count(), ec ? -1 : static_cast<int64_t>(size)};
}

// The folder watch only wakes the thread up: a change is what the files' stamps say, compared with
// those last seen, so that no save is lost while the watch is started anew for another file list.
void run_watch() {
    FileWatch files;
    std::map<std::string, std::pair<int64_t, int64_t>> seen;
    std::vector<std::string> list;
    {
        std::lock_guard<std::mutex> hold(watch.files_lock);
        list = watch.files;
    }
    // Stamps are taken before the folder watch starts, so a save that falls between the two still
    // shows up as a difference.
    for (const std::string& f : list) seen[f] = stamp_of(f);
    watch_start(files, list);
    while (!watch.exit) {
        // The flag is cleared before the list is copied. A list replaced after the copy raises the
        // flag again and is picked up on the next pass.
        if (watch.files_changed.exchange(false)) {
            {
                std::lock_guard<std::mutex> hold(watch.files_lock);
                list = watch.files;
            }
            // Files already known keep their old stamp; taking a fresh one here would hide a save
            // made since the last comparison.
            for (const std::string& f : list)
                if (seen.find(f) == seen.end()) seen[f] = stamp_of(f);
            watch_stop(files);
            watch_start(files, list);
        }
        watch_wait(files, 100);
        int64_t saved = 0;
        for (const std::string& f : list) {
            const auto now = stamp_of(f);
            // The newest save among the changed files wins. A file that vanished has the stamp (0,
            // -1), which differs from the last one but carries no time, so the current time stands
            // in.
            if (now != seen[f]) saved = std::max(saved, now.first > 0 ? now.first : now_ns());
            seen[f] = now;
        }
        if (saved > 0) watch.saved_ns = saved;
    }
    watch_stop(files);
}

void print_errors(const std::vector<ProductionError>& errors) {
    for (const ProductionError& e : errors) std::fprintf(stderr, "%s\n", format_error(e).c_str());
}

}  // namespace

bool start_production_watch() {
    const Production* p = loaded_production();
    const char* path = loaded_production_path();
    // Only a production loaded from a text has a path, so the shipped one cannot be watched.
    if (p == nullptr || path == nullptr) return false;
    watch.path = path;
    watch.files = files_of(*p, watch.path);
    watch.exit = false;
    // Path and list are filled in before the thread starts and reads them. No earlier watch may
    // still be running, since assigning to a joinable std::thread ends the process.
    watch.thread = std::thread(run_watch);
    std::fprintf(stderr, "driftwane: watching %s and its shaders; a save applies from the next frame\n", path);
    return true;
}

void stop_production_watch() {
    if (!watch.thread.joinable()) return;
    watch.exit = true;
    watch.thread.join();
}

void apply_production_changes() {
    // Taking the value and resetting it in one step means a save that arrives during the compile
    // below is kept for the next frame.
    const int64_t saved = watch.saved_ns.exchange(0);
    if (saved == 0) return;
    Production* current = loaded_production();
    std::ifstream in(watch.path, std::ios::binary);
    std::stringstream text;
    if (in) text << in.rdbuf();
    if (!in) {
        std::fprintf(stderr, "driftwane: cannot read %s; the production plays on as it was\n", watch.path.c_str());
        return;
    }
    auto next = std::make_unique<Production>();
    std::vector<ProductionError> errors;
    if (!compile_production(text.str(), watch.path, *next, errors)) {
        print_errors(errors);
        std::fprintf(stderr, "driftwane: the production plays on as it was\n");
        return;
    }
    // Shaders that do not build keep the program of the version playing.
    if (!build_user_shaders(*next, current, errors)) {
        print_errors(errors);
        std::fprintf(stderr, "driftwane: the shaders that did not build play on as they were\n");
    }
    // Read before the swap, so that the new version resumes at the moment the old one had reached.
    const float seconds = sync_state.demo_time;
    {
        std::lock_guard<std::mutex> hold(watch.files_lock);
        watch.files = files_of(*next, watch.path);
    }
    // Raised only after the list is complete, because the thread reads the list when it sees the
    // flag.
    watch.files_changed = true;
    replace_loaded_production(std::move(next));
    // The replaced version still exists here: replace_loaded_production moved it to the retired
    // list instead of deleting it.
    if (current != nullptr) release_user_shaders(*current);
    director_resume_at(seconds, false);
    watch.applied_save_ns = saved;
}

void report_applied_change() {
    if (watch.applied_save_ns == 0) return;
    // Nanoseconds to milliseconds: a difference of 25,000,000 prints as 25.0 ms.
    const double ms = static_cast<double>(now_ns() - watch.applied_save_ns) / 1e6;
    std::fprintf(stderr, "driftwane: %s applied at %.3f s of the production; save to frame %.1f ms\n",
                 watch.path.c_str(), static_cast<double>(sync_state.demo_time), ms);
    watch.applied_save_ns = 0;
}
