/*
 * Turns the parsed options of the play command into one PlayOptions and hands it to run_play,
 * whose result becomes the exit code. A bad value or a clash of options ends in a usage error
 * before playback starts.
 */
#include "tools/tune/command_support.h"

#include <bit>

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
    // A range such as 4-7 would parse here too, so the dash is looked for separately; the last bar
    // read is dropped.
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
    if (a.has("--keys")) {
        uint16_t channel = 0;
        // channel & (channel - 1) clears the lowest set bit, so a remainder means several
        // channels: 1,3 is binary 101 and leaves 100. Channel 3 alone is 4, whose two trailing
        // zeros give index 2.
        if (!parse_channel_list(a.options.at("--keys"), channel, error) || (channel & (channel - 1)))
            return usage_error(err, c, "--keys takes one channel, 1 to 16");
        options.keys_channel = std::countr_zero(channel);
    } else if (a.has("--keys-from")) {
        return usage_error(err, c, "--keys-from goes with --keys CH");
    }
    if (a.has("--keys-from")) options.keys_from = a.options.at("--keys-from");
    return run_play(options);
}

}  // namespace tune_cli
