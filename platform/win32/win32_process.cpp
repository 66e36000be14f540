// Child programs on Windows: CreateProcess with inheritable pipe ends and a quoted command line.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "platform/process.h"

namespace platform {
namespace {

// One argument as the C runtime's command-line parser reads it back: quotes around it, and
// backslashes doubled only where they come before a quote.
void append_quoted(std::string& line, const std::string& arg) {
    // The separator goes in before an argument, not after it, so the finished line has no trailing
    // space, which would otherwise stay part of what the child sees as its raw command line.
    if (!line.empty()) line += ' ';
    // An argument without space, tab or quote goes in as it is: its backslashes precede no quote
    // and are read back literally. An empty argument must take the quoted path and becomes "", or
    // it would vanish and shift the ones after it.
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) {
        line += arg;
        return;
    }
    line += '"';
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Two for each held backslash and one more to escape the quote itself: a\"b turns into
        // a\\\"b, with 1 * 2 + 1 = 3 backslashes.
        if (c == '"') line.append(backslashes * 2 + 1, '\\');
        else line.append(backslashes, '\\');
        backslashes = 0;
        line += c;
    }
    // The closing quote comes next, so backslashes at the end of the argument are doubled;
    // otherwise the last one would escape that quote and the argument would run into the next.
    line.append(backslashes * 2, '\\');
    line += '"';
}

// The buffer starts zeroed, so a code the system has no text for gives an empty string. The line
// break and full stop that system texts end with are stripped, so the caller can place the text
// within a line of its own.
std::string system_message(DWORD code) {
    char text[256] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                   sizeof text, nullptr);
    std::string result = text;
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r' || result.back() == '.'))
        result.pop_back();
    return result;
}

}  // namespace

bool start_child(const std::vector<std::string>& args, const ChildOptions& options, ChildProcess* child,
                 std::string* error) {
    *child = ChildProcess{};
    if (args.empty()) return false;
    // TRUE makes both ends of a new pipe inheritable. The end that stays here then loses the flag
    // again: a child holding a copy of the write end of its own input would never see that input
    // end.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE in_read = nullptr, in_write = nullptr, out_read = nullptr, out_write = nullptr;
    if (options.pipe_input) {
        if (!CreatePipe(&in_read, &in_write, &inherit, 1 << 20)) return false;
        SetHandleInformation(in_write, HANDLE_FLAG_INHERIT, 0);
    }
    if (options.pipe_output) {
        if (!CreatePipe(&out_read, &out_write, &inherit, 0)) return false;
        SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
    }
    std::string line;
    for (const std::string& arg : args) append_quoted(line, arg);

    // The child inherits our environment; the changes are made around its start and undone after.
    std::vector<std::pair<std::string, std::string>> saved;
    for (const std::string& change : options.environment) {
        // The first '=' splits name from value, so A=b=c sets A to "b=c". An entry without '=' is
        // skipped.
        const size_t eq = change.find('=');
        if (eq == std::string::npos) continue;
        const std::string name = change.substr(0, eq);
        char old[4096];
        const DWORD n = GetEnvironmentVariableA(name.c_str(), old, sizeof old);
        // "\x01" marks a variable that was not set before; the restoring loop turns it into a null
        // value, which removes the variable again.
        saved.emplace_back(name, n > 0 && n < sizeof old ? std::string(old) : std::string("\x01"));
        SetEnvironmentVariableA(name.c_str(), change.c_str() + eq + 1);
    }

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    // With this flag the system takes all three handles from the structure, so those without a
    // pipe are filled with our own standard handles.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = options.pipe_input ? in_read : GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = options.pipe_output ? out_write : GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION info{};
    // args[0] is both the program to start and the first word of the line. Given as the
    // application name it is not searched for on PATH, so it has to be a usable path, such as
    // find_program_on_path returns. The null environment pointer hands the child our environment
    // as it stands at this moment.
    const BOOL created = CreateProcessA(args[0].c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                        nullptr, nullptr, &startup, &info);
    // Fetched before anything else, because the calls that restore the environment and close
    // handles may replace the thread's last error.
    const DWORD code = GetLastError();
    for (const auto& [name, value] : saved)
        SetEnvironmentVariableA(name.c_str(), value == "\x01" ? nullptr : value.c_str());
    // The child has its own copies of these ends. If out_write stayed open here, read_child_output
    // would wait forever after the child had exited instead of seeing the end.
    if (in_read) CloseHandle(in_read);
    if (out_write) CloseHandle(out_write);
    if (!created) {
        if (error) *error = system_message(code);
        if (in_write) CloseHandle(in_write);
        if (out_read) CloseHandle(out_read);
        return false;
    }
    CloseHandle(info.hThread);
    child->handle = reinterpret_cast<intptr_t>(info.hProcess);
    child->input = in_write ? reinterpret_cast<intptr_t>(in_write) : -1;
    child->output = out_read ? reinterpret_cast<intptr_t>(out_read) : -1;
    return true;
}

// Blocks while the pipe is full, until the child reads. WriteFile takes a 32-bit count, so larger
// blocks go out in pieces of at most 1 GiB, and the loop also carries on after a short write.
bool write_child_input(ChildProcess& child, const void* bytes, size_t count) {
    const char* p = static_cast<const char*>(bytes);
    while (count > 0) {
        if (child.input == -1) return false;
        DWORD written = 0;
        const DWORD chunk = count > (1u << 30) ? (1u << 30) : static_cast<DWORD>(count);
        if (!WriteFile(reinterpret_cast<HANDLE>(child.input), p, chunk, &written, nullptr) || written == 0)
            return false;
        p += written;
        count -= written;
    }
    return true;
}

// Closing the pipe is what tells the child that its input has ended. The -1 left behind makes a
// second call do nothing.
void close_child_input(ChildProcess& child) {
    if (child.input != -1) CloseHandle(reinterpret_cast<HANDLE>(child.input));
    child.input = -1;
}

// Waits for output and returns the number of bytes read. The end of the output and a read error
// both give 0 and close the pipe, so later calls return 0 at once.
long read_child_output(ChildProcess& child, void* buffer, size_t count) {
    if (child.output == -1) return 0;
    DWORD got = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(child.output), buffer, static_cast<DWORD>(count), &got, nullptr) ||
        got == 0) {
        CloseHandle(reinterpret_cast<HANDLE>(child.output));
        child.output = -1;
        return 0;
    }
    return static_cast<long>(got);
}

// The input is closed first, since a child that reads to the end of its input would otherwise
// never exit. Output is not drained here: read it to the end beforehand, or a child blocked on a
// full pipe keeps this waiting. Returns -1 when there is no process or its exit code can't be
// read.
int wait_child(ChildProcess& child) {
    close_child_input(child);
    if (child.handle == -1) return -1;
    HANDLE process = reinterpret_cast<HANDLE>(child.handle);
    WaitForSingleObject(process, INFINITE);
    DWORD code = 1;
    const bool known = GetExitCodeProcess(process, &code) != 0;
    CloseHandle(process);
    child.handle = -1;
    if (child.output != -1) {
        CloseHandle(reinterpret_cast<HANDLE>(child.output));
        child.output = -1;
    }
    return known ? static_cast<int>(code) : -1;
}

// Ends the process with exit code 1 but keeps its handle and pipes; wait_child still has to be
// called to release them.
void stop_child(ChildProcess& child) {
    if (child.handle != -1) TerminateProcess(reinterpret_cast<HANDLE>(child.handle), 1);
}

bool is_program_file(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Only the folders of PATH, in order: never the current folder, as the system's own search would.
std::string find_program_on_path(const char* name) {
    const char* path = std::getenv("PATH");
    const std::string dirs = path ? path : "";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = dirs.find(';', start);
        std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // A PATH entry may be wrapped in quotes, which are not part of the folder's name.
        if (dir.size() >= 2 && dir.front() == '"' && dir.back() == '"') dir = dir.substr(1, dir.size() - 2);
        // Empty entries, as between two semicolons, are passed over; with a separator added they
        // would name the root of the current drive.
        if (!dir.empty()) {
            std::string candidate = dir;
            if (candidate.back() != '\\' && candidate.back() != '/') candidate += '\\';
            candidate += name;
            candidate += ".exe";
            if (is_program_file(candidate)) return candidate;
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return {};
}

int processor_count() {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 ? static_cast<int>(info.dwNumberOfProcessors) : 1;
}

}  // namespace platform
