// Child programs on Linux: posix_spawn with pipes.
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/process.h"

extern char** environ;

namespace platform {
namespace {

// Our environment with `changes` (NAME=VALUE) put in place of any setting of the same name.
std::vector<std::string> child_environment(const std::vector<std::string>& changes) {
    std::vector<std::string> result;
    for (char** entry = environ; entry && *entry; ++entry) {
        const char* eq = std::strchr(*entry, '=');
        // An entry without '=' is treated as a name in its full length.
        const size_t name_length = eq ? static_cast<size_t>(eq - *entry) : std::strlen(*entry);
        bool replaced = false;
        // The '=' must sit right after the name: for the entry PATH=/bin the length is 4, so the
        // change PATH=/opt replaces it while PATH_EXTRA=1, with '_' at index 4, does not.
        for (const std::string& change : changes)
            if (change.size() > name_length && change[name_length] == '=' &&
                change.compare(0, name_length, *entry, name_length) == 0)
                replaced = true;
        if (!replaced) result.emplace_back(*entry);
    }
    for (const std::string& change : changes) result.push_back(change);
    return result;
}

// The result points into the strings' own buffers, so the vector passed in must stay alive and
// unchanged until the spawn call returns. The closing null ends the list for posix_spawn.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& s : strings) result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

}  // namespace

bool start_child(const std::vector<std::string>& args, const ChildOptions& options, ChildProcess* child,
                 std::string* error) {
    *child = ChildProcess{};
    if (args.empty()) return false;
    // A child that goes away must show up as a failed write, not end this program.
    signal(SIGPIPE, SIG_IGN);
    // -1 marks an end that was never opened; the clean-up below relies on it, for instance when
    // the first pipe succeeds and the second fails.
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    // Close-on-exec keeps the raw pipe ends out of the child. Otherwise it would inherit the write
    // end of its own input and never see end of file. The copies made on descriptors 0 and 1 do
    // not carry the flag.
    if ((options.pipe_input && pipe2(in, O_CLOEXEC) != 0) || (options.pipe_output && pipe2(out, O_CLOEXEC) != 0)) {
        // The text is taken before the close calls, which may overwrite errno.
        if (error) *error = std::strerror(errno);
        for (int fd : {in[0], in[1], out[0], out[1]})
            if (fd >= 0) close(fd);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.pipe_input) posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    if (options.pipe_output) posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<std::string> arg_copy = args;
    std::vector<std::string> env = child_environment(options.environment);
    std::vector<char*> argv = pointers(arg_copy);
    std::vector<char*> envp = pointers(env);
    pid_t pid = -1;
    // posix_spawn does not search PATH, so argv[0] must be a usable path. It returns the error
    // number itself, hence strerror(result) below.
    const int result = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The child's ends are closed here whether or not the spawn worked. While this process held
    // out[1], reading the output would never reach its end.
    if (in[0] >= 0) close(in[0]);
    if (out[1] >= 0) close(out[1]);
    if (result != 0) {
        if (error) *error = std::strerror(result);
        if (in[1] >= 0) close(in[1]);
        if (out[0] >= 0) close(out[0]);
        return false;
    }
    child->handle = pid;
    child->input = in[1];
    child->output = out[0];
    return true;
}

// Loops because a pipe may take only part of the data: if 65,536 of 100,000 bytes go through, the
// next pass offers the other 34,464. False can therefore follow a partial write.
bool write_child_input(ChildProcess& child, const void* bytes, size_t count) {
    const char* p = static_cast<const char*>(bytes);
    while (count > 0) {
        if (child.input < 0) return false;
        const ssize_t n = write(static_cast<int>(child.input), p, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

void close_child_input(ChildProcess& child) {
    if (child.input >= 0) close(static_cast<int>(child.input));
    child.input = -1;
}

// Returns what one read delivers, which may be less than count. End of output and a read error
// both close the pipe and give 0, as do later calls.
long read_child_output(ChildProcess& child, void* buffer, size_t count) {
    if (child.output < 0) return 0;
    for (;;) {
        const ssize_t n = read(static_cast<int>(child.output), buffer, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            close(static_cast<int>(child.output));
            child.output = -1;
            return 0;
        }
        return static_cast<long>(n);
    }
}

int wait_child(ChildProcess& child) {
    // Closing the input first lets a child that reads to end of file finish. The output is not
    // drained here, so read it to the end beforehand: a child blocked on a full pipe would not
    // exit.
    close_child_input(child);
    if (child.handle <= 0) return -1;
    int status = 0;
    while (waitpid(static_cast<pid_t>(child.handle), &status, 0) < 0) {
        if (errno != EINTR) {
            child.handle = -1;
            return -1;
        }
    }
    // The process number may be reused once the child is reaped; clearing it keeps stop_child from
    // signalling a stranger.
    child.handle = -1;
    if (child.output >= 0) {
        close(static_cast<int>(child.output));
        child.output = -1;
    }
    // A child ended by a signal has no exit code and gives -1, like a failed wait.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Only asks the child to end and does not wait; wait_child must still collect it.
void stop_child(ChildProcess& child) {
    if (child.handle > 0) kill(static_cast<pid_t>(child.handle), SIGTERM);
}

bool is_program_file(const std::string& path) {
    struct stat info{};
    // The regular-file test matters because directories usually carry execute permission too.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string find_program_on_path(const char* name) {
    const char* path = std::getenv("PATH");
    const std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Empty pieces are skipped: "/usr/bin::/bin" tries two directories, and the current
        // directory is not implied.
        if (!dir.empty()) {
            std::string candidate = dir;
            candidate += '/';
            candidate += name;
            if (is_program_file(candidate)) return candidate;
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return {};
}

int processor_count() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // Counts the processors this process may run on: pinned to 2 of 8, it gives 2. The online
    // count and then 1 are the fallbacks.
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : 1;
}

}  // namespace platform
