/*
 * Prints a readable listing of one tune image, headed by its path. The event lists are added after
 * a blank line when --events is given.
 */
#include "tools/tune/command_support.h"

#include "song/tune_dump.h"

namespace tune_cli {

int dump_command(const Arguments& a, std::string& out, std::string& err) {
    std::vector<uint8_t> image;
    TuneData tune;
    std::string error;
    if (!read_tune_file(a.positional[0], image, tune, error)) return fail(err, error);
    out = a.positional[0] + "\n" + dump_tune(tune, image.size());
    if (a.flags.count("--events")) out += "\n" + dump_tune_events(tune);
    return 0;
}

}  // namespace tune_cli
