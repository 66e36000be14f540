// Child programs: started from an argument vector (never through a shell, so no argument can change
// what runs), optionally with a pipe into their standard input or out of their standard output,
// and waited for. The capture runs ffmpeg and its own segment processes this way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct ChildProcess {
    intptr_t handle = -1;  // process id, or the process handle on Windows
    intptr_t input = -1;   // write end of the pipe into the child's standard input
    intptr_t output = -1;  // read end of the pipe from the child's standard output
};

struct ChildOptions {
    bool pipe_input = false;
    bool pipe_output = false;
    // NAME=VALUE settings added to (or replacing in) the child's copy of our environment.
    std::vector<std::string> environment;
};

// Starts args[0] (a path) with args. False with the system's reason in `error` when it cannot.
bool start_child(const std::vector<std::string>& args, const ChildOptions& options, ChildProcess* child,
                 std::string* error);
// Writes all of `bytes` into the child's standard input. False once the child has stopped reading.
bool write_child_input(ChildProcess& child, const void* bytes, size_t count);
void close_child_input(ChildProcess& child);
// Reads what the child has written so far, waiting for at least one byte: the count, 0 at the end.
long read_child_output(ChildProcess& child, void* buffer, size_t count);
// Waits for the child to end: its exit code, or -1 when it was killed or could not be waited for.
int wait_child(ChildProcess& child);
// Asks the child to end (SIGTERM; TerminateProcess on Windows).
void stop_child(ChildProcess& child);

// The full path of `name` (".exe" added on Windows) in a folder of PATH, or empty.
std::string find_program_on_path(const char* name);
// Whether `path` names a regular file we may run.
bool is_program_file(const std::string& path);
// The path of the running program, or empty when the system does not say.
std::string own_program_path();
// Processors this process may use (at least 1).
int processor_count();

}  // namespace platform
