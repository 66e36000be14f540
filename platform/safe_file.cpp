#include "platform/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#if defined(_WIN32)
#include <io.h>
#include <process.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

namespace {

// Binary, and never inherited by a child program (an encoder started while the file is open would
// hold it, and on Windows the rename over the target fails until that child is wholly gone).
#if defined(_WIN32)
constexpr int open_flags = O_BINARY | O_NOINHERIT;
int current_process_id() { return _getpid(); }
#else
constexpr int open_flags = O_CLOEXEC;
int current_process_id() { return static_cast<int>(getpid()); }
#endif

std::string cannot_write(const std::string& path, const std::string& reason) {
    return "cannot write " + path + ": " + reason;
}

// The system's text for err, starting in lower case so that it reads on after "PATH: ".
std::string lower_reason(int err) {
    std::string text = std::strerror(err);
    // The cast matters: tolower is undefined for a negative char, which a byte of a translated
    // message can be.
    if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

// Follows a chain of symbolic links to the path they finally name (which may not exist). A loop is
// left to the open that follows, which reports it.
std::string resolve_links(std::string path) {
#if !defined(_WIN32)
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::vector<char> buffer(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t n = readlink(path.c_str(), buffer.data(), buffer.size());
        if (n <= 0 || static_cast<size_t>(n) >= buffer.size()) return path;
        std::string link(buffer.data(), static_cast<size_t>(n));
        if (link[0] != '/') {
            const size_t slash = path.rfind('/');
            if (slash != std::string::npos) link = path.substr(0, slash + 1) + link;
        }
        path = link;
    }
#endif
    return path;
}

#if !defined(_WIN32)
// The temporaries this process has open, for the signal handler: a slot is 0 free, 1 being filled
// or emptied, 2 live (its name complete). Fixed storage: the handler may not allocate.
constexpr int live_slots = 64;
constexpr size_t live_name_bytes = 4096;
std::atomic<int> live_state[live_slots];
char live_names[live_slots][live_name_bytes];
std::atomic<bool> handlers_installed{false};

void remove_live_temporaries_and_die(int sig) {
    for (int i = 0; i < live_slots; ++i)
        if (live_state[i].load() == 2) unlink(live_names[i]);
    signal(sig, SIG_DFL);
    raise(sig);
}

// On the first temporary, a SIGINT, SIGTERM or SIGHUP that would end the process removes the
// temporaries first. A handler someone else has set is left alone (it ends the run its own way).
void install_signal_cleanup() {
    if (handlers_installed.exchange(true)) return;
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction now {};
        if (sigaction(sig, nullptr, &now) != 0 || now.sa_handler != SIG_DFL) continue;
        struct sigaction ours {};
        ours.sa_handler = remove_live_temporaries_and_die;
        sigemptyset(&ours.sa_mask);
        sigaction(sig, &ours, nullptr);
    }
}

void remember_temporary(const std::string& name) {
    if (name.size() >= live_name_bytes) return;
    install_signal_cleanup();
    for (int i = 0; i < live_slots; ++i) {
        int free_slot = 0;
        if (!live_state[i].compare_exchange_strong(free_slot, 1)) continue;
        std::memcpy(live_names[i], name.c_str(), name.size() + 1);
        live_state[i].store(2);
        return;
    }
}

void forget_temporary(const std::string& name) {
    for (int i = 0; i < live_slots; ++i) {
        int live = 2;
        if (live_state[i].load() == 2 && name == live_names[i] && live_state[i].compare_exchange_strong(live, 1)) {
            live_state[i].store(0);
            return;
        }
    }
}

// Removes the temporaries of target ("NAME.tmp-PID-N") left by a process that is gone (killed
// before it could remove them). Only that pattern, and only when the process no longer exists.
void remove_stale_temporaries(const std::string& target) {
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const std::string prefix = (slash == std::string::npos ? target : target.substr(slash + 1)) + ".tmp-";
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string rest = name.substr(prefix.size());
        const size_t dash = rest.find('-');
        if (dash == 0 || dash == std::string::npos || dash + 1 == rest.size() ||
            rest.find_first_not_of("0123456789-") != std::string::npos || rest.find('-', dash + 1) != std::string::npos)
            continue;
        const long pid = std::strtol(rest.c_str(), nullptr, 10);
        if (pid <= 0 || pid == current_process_id()) continue;
        if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;  // alive, or not ours to judge
        std::error_code ignored;
        std::filesystem::remove(it->path(), ignored);
    }
}
#else
void remember_temporary(const std::string&) {}
void forget_temporary(const std::string&) {}
void remove_stale_temporaries(const std::string&) {}
#endif

// Creates a new file beside target that no one else has opened.
int create_temporary(const std::string& target, std::string& name) {
    static std::atomic<unsigned> counter{0};
    remove_stale_temporaries(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = target + ".tmp-" + std::to_string(current_process_id()) + "-" + std::to_string(counter++);
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | open_flags, 0666);
        if (fd >= 0) remember_temporary(name);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

void remove_on_signal(const std::string& path) { remember_temporary(path); }
void keep_on_signal(const std::string& path) { forget_temporary(path); }

bool output_file_open(OutputFile& out, const char* path, std::string& error) {
    // The record is overwritten without closing anything, so it must not hold an open stream here.
    out = OutputFile{};
    out.path = path;
    out.target = resolve_links(path);
    struct stat st;
    const bool exists = stat(out.target.c_str(), &st) == 0;
    // ENOENT is accepted because the file may be new. A missing folder gives it too, and is then
    // reported when the temporary cannot be created.
    if (!exists && errno != ENOENT) {
        error = cannot_write(out.path, std::strerror(errno));
        return false;
    }
    if (exists && S_ISDIR(st.st_mode)) {
        error = cannot_write(out.path, std::strerror(EISDIR));
        return false;
    }
    int fd;
    if (!exists || S_ISREG(st.st_mode)) {
        fd = create_temporary(out.target, out.temporary);
        if (fd < 0) {
            // The name is forgotten because the file under it is not ours, and a later discard
            // would remove it.
            out.temporary.clear();
            error = cannot_write(out.path, std::strerror(errno));
            return false;
        }
#if !defined(_WIN32)
        if (exists) fchmod(fd, st.st_mode & 07777);  // the replacement keeps the old file's permissions
#endif
    } else {
        // A device or a pipe: what is written goes to it; the node itself stays.
        fd = open(out.target.c_str(), O_WRONLY | open_flags);
        if (fd < 0) {
            error = cannot_write(out.path, std::strerror(errno));
            return false;
        }
    }
    out.file = fdopen(fd, "wb");
    if (!out.file) {
        // Saved first, since the close and the removal below may change errno.
        const int err = errno;
        close(fd);
        output_file_discard(out);
        error = cannot_write(out.path, std::strerror(err));
        return false;
    }
    return true;
}

bool output_file_write(OutputFile& out, const void* data, size_t size) {
    if (!out.file || out.error) return false;
    if (size > 0 && std::fwrite(data, 1, size, out.file) != size) {
        // The first error stays in the record and blocks further writes, so commit reports the
        // original cause.
        out.error = errno ? errno : EIO;
        return false;
    }
    return true;
}

void output_file_fail(OutputFile& out, int err) {
    if (!out.error) out.error = err ? err : EIO;
}

bool output_file_commit(OutputFile& out, std::string& error) {
    if (!out.file) {
        error = cannot_write(out.path, std::strerror(EBADF));
        return false;
    }
    std::string reason;
    if (out.error) reason = std::strerror(out.error);
    errno = 0;
    if (std::fflush(out.file) != 0 && reason.empty()) reason = std::strerror(errno ? errno : EIO);
    if (std::ferror(out.file) && reason.empty()) reason = std::strerror(EIO);
    if (std::fclose(out.file) != 0 && reason.empty()) reason = std::strerror(errno ? errno : EIO);
    out.file = nullptr;
    if (reason.empty() && !out.temporary.empty()) {
        std::error_code ec;
        std::filesystem::rename(out.temporary, out.target, ec);
        if (ec) {
            reason = ec.message();
        } else {
            forget_temporary(out.temporary);
            out.temporary.clear();
        }
    }
    if (!reason.empty()) {
        output_file_discard(out);
        error = cannot_write(out.path, reason);
        return false;
    }
    return true;
}

void output_file_discard(OutputFile& out) {
    if (out.file) std::fclose(out.file);
    out.file = nullptr;
    if (!out.temporary.empty()) {
        std::remove(out.temporary.c_str());
        forget_temporary(out.temporary);
    }
    out.temporary.clear();
}

bool write_output_file(const char* path, const void* data, size_t size, std::string& error) {
    OutputFile out;
    if (!output_file_open(out, path, error)) return false;
    // The result can be ignored: a failure is remembered in the record and commit returns it.
    output_file_write(out, data, size);
    return output_file_commit(out, error);
}

bool output_differs_from_input(const char* output, const char* input, std::string& error) {
    std::error_code ec;
    // A path that does not exist sets ec, which counts as different files.
    if (std::filesystem::equivalent(output, input, ec) && !ec) {
        error = cannot_write(output, "it is also an input of this command");
        return false;
    }
    return true;
}

bool output_differs_from_inputs(const char* output, const std::vector<std::string>& inputs, std::string& error) {
    for (const std::string& input : inputs)
        if (!output_differs_from_input(output, input.c_str(), error)) return false;
    return true;
}

bool read_input_file(const char* path, std::vector<uint8_t>& out, std::string& error) {
    out.clear();
    const std::string name = path;
#if defined(_WIN32)
    std::FILE* file = std::fopen(path, "rb");
#else
    // A FIFO with no writer would hold a plain open() until one came: open it without waiting, then
    // read as usual (with no writer it reads as empty).
    std::FILE* file = nullptr;
    const int fd = open(path, O_RDONLY | O_NONBLOCK | open_flags);
    if (fd >= 0) {
        const int flags = fcntl(fd, F_GETFL);
        if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        file = fdopen(fd, "rb");
        if (!file) {
            const int err = errno;
            close(fd);
            errno = err;
        }
    }
#endif
    if (!file) {
        error = name + ": " + lower_reason(errno);
        return false;
    }
    struct stat st;
    std::string refusal;
    if (fstat(fileno(file), &st) != 0) refusal = lower_reason(errno);
    else if (S_ISDIR(st.st_mode)) refusal = lower_reason(EISDIR);
    else if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode)) refusal = "is not a regular file";
    if (!refusal.empty()) {
        std::fclose(file);
        error = name + ": " + refusal;
        return false;
    }
    if (S_ISREG(st.st_mode) && st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
    uint8_t chunk[65536];
    size_t n;
    errno = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) out.insert(out.end(), chunk, chunk + n);
    const bool failed = std::ferror(file) != 0;
    const int err = errno;
    std::fclose(file);
    if (failed) {
        error = name + ": " + lower_reason(err ? err : EIO);
        out.clear();
        return false;
    }
    return true;
}
