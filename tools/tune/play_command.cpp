#include "tools/tune/command_support.h"

#include "song/text_lines.h"
#include "studio/channel_selection.h"
#include "studio/play_session.h"

namespace tune_cli {

int play_command(const Arguments& a, std::string&, std::string& err) {
    const Command& c = command("play");
    PlayOptions options;
    options.path = a.positional[0];
    std::string error;
    uint16_t solo = 0, mute = 0;
    if ((a.has("--solo") && !parse_channel_list(a.options.at("--solo"), solo, error)) ||
        (a.has("--mute") && !parse_channel_list(a.options.at("--mute"), mute, error)))
        return usage_error(err, c, error);
    options.solo = solo;
    options.mute = mute;
    if (a.has("--bars") && !parse_bar_range(a.options.at("--bars"), options.first_bar, options.last_bar, error))
        return usage_error(err, c, error);
    if (a.has("--from")) {
        uint32_t last = 0;
        if (a.has("--bars") || !parse_bar_range(a.options.at("--from"), options.first_bar, last, error) ||
            a.options.at("--from").find('-') != std::string::npos)
            return usage_error(err, c, "--from takes one bar (from 0), and not with --bars");
    }
    options.loop = a.flags.count("--loop") > 0;
    options.watch = a.flags.count("--watch") > 0;
    options.now = a.flags.count("--now") > 0;
    options.click = a.flags.count("--click") > 0;
    return run_play(options);
}

}  // namespace tune_cli
