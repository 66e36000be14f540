/*
 * Gives the commands one way to report problems and to read shared input. The checks return false
 * with a message and print nothing; the command then hands that message to fail or usage_error,
 * whose return value is its exit code. Messages gather in err, where fail and warn append, so
 * earlier warnings survive a later failure.
 */
#include "tools/tune/command_support.h"

#include <cstdlib>

#include "platform/safe_file.h"
#include "song/text_lines.h"
#include "song/tune_image.h"
#include "studio/channel_selection.h"

namespace tune_cli {

std::string command_usage(const Command& c) {
    return "usage: driftwane-tune " + std::string(c.usage) + "\n" + (c.more ? c.more : "");
}

int fail(std::string& err, const std::string& message) {
    err += "driftwane-tune: " + message + "\n";
    return 1;
}

int usage_error(std::string& err, const Command& c, const std::string& message) {
    err = "driftwane-tune " + std::string(c.name) + ": " + message + "\n" + command_usage(c);
    return 2;
}

// Looks up -o with at(), which throws when it is absent, so this is for commands that require the
// option.
bool output_is_new(const Arguments& a, std::string& error) {
    const std::string& target = a.options.at("-o");
    for (const std::string& input : a.positional)
        if (!output_differs_from_input(target.c_str(), input.c_str(), error)) return false;
    return true;
}

void warn(std::string& err, const std::vector<std::string>& warnings, const std::string& prefix) {
    for (const std::string& w : warnings) err += "driftwane-tune: warning: " + prefix + w + "\n";
}

bool read_tune_file(const std::string& path, std::vector<uint8_t>& image, TuneData& tune, std::string& error) {
    if (!read_binary_file(path, image, error)) return false;
    // The player is asked only after the decoder has accepted the image. Either refusal gets the
    // path put in front, while an error from reading the file is passed on as it came.
    if (!decode_tune_image(image.data(), image.size(), tune, error) || !tune_player_accepts(image, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

bool parse_seconds(const Arguments& a, const std::string& name, double& seconds, std::string& message) {
    const auto found = a.options.find(name);
    // A missing option is a success that leaves seconds untouched, so the caller sets its default
    // beforehand.
    if (found == a.options.end()) return true;
    const std::string& text = found->second;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The negated range test also refuses "nan", which strtod accepts.
    if (text.empty() || *end != '\0' || !(value >= 0.0 && value <= 3600.0)) {
        message = name + " takes 0 to 3600 seconds, not '" + text + "'";
        return false;
    }
    seconds = value;
    return true;
}

bool parse_selection(const Arguments& a, uint16_t& muted, std::string& error) {
    // An option that is not given leaves its mask at 0, and both masks go to muted_channels
    // together.
    uint16_t solo = 0, mute = 0;
    if (a.has("--solo") && !parse_channel_list(a.options.at("--solo"), solo, error)) return false;
    if (a.has("--mute") && !parse_channel_list(a.options.at("--mute"), mute, error)) return false;
    muted = muted_channels(solo, mute);
    return true;
}

}  // namespace tune_cli
