// Files the program and the tools write and read on a user's behalf: an output never destroys what
// is not ours, a failure says the system's reason, and a reader never throws.
//
// Output rule: the target's symlinks are followed (a link is written through, never replaced).
// A regular file or a missing path is written through a temporary file beside it and renamed over
// it on commit, so a failed write leaves the old file as it was; any other existing target (a
// device, a pipe) is written in place; a directory is refused. On failure only what this run
// created is removed. A SIGINT, SIGTERM or SIGHUP that ends the process removes its temporaries
// first (unless the program handles the signal itself), and a temporary of the same target left by
// a process that is gone (killed outright) is removed when the target is next opened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct OutputFile {
    std::FILE* file = nullptr;  // write here (stdio), or through output_file_write
    std::string path;           // as given: used in messages
    std::string target;         // path with its symlinks resolved
    std::string temporary;      // set when writing beside the target; renamed over it on commit
    bool created = false;       // written in place at a path that did not exist before
    int error = 0;              // first errno of a failed output_file_write
};

// Opens path for writing by the rule above. False with "cannot write PATH: <reason>" in error.
bool output_file_open(OutputFile& out, const char* path, std::string& error);
// Appends bytes; false (and remembered for commit) when the write fails.
bool output_file_write(OutputFile& out, const void* data, size_t size);
// Marks the output failed with err (an errno value) unless it has failed already: commit then
// discards it and reports that reason. For writers that write through `file` themselves.
void output_file_fail(OutputFile& out, int err);
// Flushes and closes, then renames the temporary over the target. On any failure, now or in an
// earlier write, it discards and returns false with "cannot write PATH: <reason>".
bool output_file_commit(OutputFile& out, std::string& error);
// Closes and removes what this run created (the temporary, or a file it made in place).
void output_file_discard(OutputFile& out);

// A file this run writes outside an OutputFile (an encoder's working file) is removed like the
// temporaries when a signal ends the run, from remove_on_signal until keep_on_signal.
void remove_on_signal(const std::string& path);
void keep_on_signal(const std::string& path);

// The whole of data to path by the rule above.
bool write_output_file(const char* path, const void* data, size_t size, std::string& error);

// False with "OUTPUT: is also an input of this command" when output names the same file as input
// (through links or another spelling). A missing output is never an input.
bool output_differs_from_input(const char* output, const char* input, std::string& error);

// The same against every file a run has read (a song's patches, globals and speech texts as well as
// the files named on its command line).
bool output_differs_from_inputs(const char* output, const std::vector<std::string>& inputs, std::string& error);

// Reads a whole file (a regular file or a pipe; a named pipe that no program writes reads as empty
// at once instead of waiting for a writer). False with "PATH: <reason>": "PATH: is a
// directory", "PATH: no such file or directory", "PATH: is not a regular file" (a device or socket).
bool read_input_file(const char* path, std::vector<uint8_t>& out, std::string& error);
