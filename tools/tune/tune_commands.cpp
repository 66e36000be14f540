#include "tools/tune/tune_commands.h"

#include <map>

#include "tools/tune/song_text.h"
#include "tools/tune/text_lines.h"
#include "tools/tune/tune_dump.h"
#include "tools/tune/tune_image.h"

namespace {

const char* const usage =
    "usage: driftwane-tune build SONG -o TUNE.bin\n"
    "       driftwane-tune dump TUNE.bin\n"
    "SONG is a song text (docs/tune-tools.md); TUNE.bin a tune image.\n";

// Positional arguments and "-o FILE"-style options of one command.
struct Arguments {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;
};

bool split_arguments(const std::vector<std::string>& args, const std::vector<std::string>& known, Arguments& out,
                     std::string& err) {
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.size() > 1 && a[0] == '-') {
            bool found = false;
            for (const std::string& k : known) found |= k == a;
            if (!found) {
                err = "driftwane-tune " + args[0] + ": unknown option '" + a + "'\n" + usage;
                return false;
            }
            if (i + 1 >= args.size()) {
                err = "driftwane-tune " + args[0] + ": " + a + " needs a value\n" + usage;
                return false;
            }
            out.options[a] = args[++i];
        } else {
            out.positional.push_back(a);
        }
    }
    return true;
}

bool need(const Arguments& a, size_t positional, const std::vector<std::string>& options, const std::string& command,
          std::string& err) {
    bool ok = a.positional.size() == positional;
    for (const std::string& o : options) ok &= a.options.count(o) > 0;
    if (!ok) err = "driftwane-tune " + command + ": wrong arguments\n" + usage;
    return ok;
}

int fail(std::string& err, const std::string& message) {
    err = "driftwane-tune: " + message + "\n";
    return 1;
}

int build(const Arguments& a, std::string& out, std::string& err) {
    std::vector<uint8_t> image;
    std::string error;
    const std::string& target = a.options.at("-o");
    if (!build_song_file(a.positional[0], image, error)) return fail(err, error);
    if (!write_file_atomically(target, image.data(), image.size(), error)) return fail(err, error);
    out = target + ": " + std::to_string(image.size()) + " bytes\n";
    return 0;
}

// Reads an image and has both the tools' reader and the tune player accept it.
bool read_tune_file(const std::string& path, std::vector<uint8_t>& image, TuneData& tune, std::string& error) {
    if (!read_binary_file(path, image, error)) return false;
    if (!decode_tune_image(image.data(), image.size(), tune, error) || !tune_player_accepts(image, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

int dump(const Arguments& a, std::string& out, std::string& err) {
    std::vector<uint8_t> image;
    TuneData tune;
    std::string error;
    if (!read_tune_file(a.positional[0], image, tune, error)) return fail(err, error);
    out = a.positional[0] + "\n" + dump_tune(tune, image.size());
    return 0;
}

}  // namespace

int run_tune_command(const std::vector<std::string>& args, std::string& out, std::string& err) {
    out.clear();
    err.clear();
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        (args.empty() ? err : out) = usage;
        return args.empty() ? 2 : 0;
    }
    const std::string& command = args[0];
    Arguments a;
    if (command == "build") {
        if (!split_arguments(args, {"-o"}, a, err) || !need(a, 1, {"-o"}, command, err)) return 2;
        return build(a, out, err);
    }
    if (command == "dump") {
        if (!split_arguments(args, {}, a, err) || !need(a, 1, {}, command, err)) return 2;
        return dump(a, out, err);
    }
    err = "driftwane-tune: unknown command '" + command + "'\n" + usage;
    return 2;
}
