// Driftwane: a real-time audiovisual production. See README.md.
#include <cstdio>

#include "app/capture/capture.h"
#include "app/command_line.h"
#include "app/production.h"
#include "app/render_audio.h"

#ifndef DRIFTWANE_VERSION
#define DRIFTWANE_VERSION "0"
#endif

// Returns 2 for a bad command line, 0 after help or version text, and otherwise the code of the
// chosen run.
int main(int argc, char** argv) {
    AppOptions options;
    char error[256];
    if (parse_command_line(argc, argv, &options, error, sizeof error) != ParseResult::ok) {
        std::fprintf(stderr, "%s\n", error);
        return 2;
    }
    if (options.help) {
        std::fputs(usage_text(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("driftwane %s\n", DRIFTWANE_VERSION);
        return 0;
    }
    // The order of these tests decides when several options are set: joining comes before
    // rendering audio, and the production runs only when neither was asked for.
    if (options.join) return run_join(options);
    if (options.render_audio) return run_render_audio(options.render_audio, options.tune);
    return run_production(options);
}
