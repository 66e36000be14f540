// driftwane-tune: builds tune images from song and patch texts, dumps, renders and converts them.
#include <cstdio>

#include "tools/tune/tune_commands.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string out, err;
    const int code = run_tune_command(args, out, err);
    std::fputs(out.c_str(), stdout);
    std::fputs(err.c_str(), stderr);
    return code;
}
