/*
 * Passes the first positional argument as the patch and the remaining ones as notes to
 * run_audition, whose result becomes the exit code.
 */
#include "studio/audition.h"
#include "tools/tune/command_support.h"

namespace tune_cli {

int audition_command(const Arguments& a, std::string&, std::string&) {
    AuditionOptions options;
    options.patch = a.positional[0];
    options.notes.assign(a.positional.begin() + 1, a.positional.end());
    options.watch = a.flags.count("--watch") > 0;
    return run_audition(options);
}

}  // namespace tune_cli
