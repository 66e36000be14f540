/*
 * Dispatches the command line of driftwane-tune from one static table that drives argument
 * checking, usage text and the choice of handler. run_tune_command matches the first argument
 * against the table, answers help requests, has split_arguments sort the rest into flags, options
 * and positionals, and then calls the entry's handler. Text goes back through `out` and `err`,
 * both cleared first, so nothing is printed here. A new command needs only a table entry and its
 * handler.
 */
#include "tools/tune/tune_commands.h"

#include <algorithm>

#include "studio/studio_keys.h"
#include "tools/tune/command_support.h"

namespace tune_cli {

// The table is built on the first call and lives until the program ends, so references to its
// entries stay valid. Its order is also the order of the usage text and of the lookups.
const std::vector<Command>& commands() {
    static const std::vector<Command> table = {
        {"build", "build SONG -o TUNE.bin", {"-o"}, {}, {"-o"}, 1, build_command},
        {"play",
         "play SONG|TUNE.bin [--bars A-B | --from BAR] [--loop] [--solo CH] [--mute CH] [--click] [--watch [--now]]\n"
         "       [--keys CH [--keys-from PORT]]   (a MIDI keyboard, JACK or ALSA, plays channel CH over the song)",
         {"--bars", "--from", "--solo", "--mute", "--keys", "--keys-from"}, {"--loop", "--watch", "--now", "--click"}, {}, 1, play_command, studio_keys_help},
        {"dump", "dump TUNE.bin [--events]", {}, {"--events"}, {}, 1, dump_command},
        {"render",
         "render TUNE.bin -o OUT.wav [--start S | --bars A-B] [--seconds S | --tail S] [--solo CH] [--mute CH] "
         "[--stems DIR]",
         {"-o", "--seconds", "--tail", "--start", "--bars", "--solo", "--mute", "--stems"}, {}, {"-o"}, 1, render_command},
        {"export-midi", "export-midi TUNE.bin -o SONG.mid [--format 0|1]", {"-o", "--format"}, {}, {"-o"}, 1, export_midi_command},
        {"import-midi",
         "import-midi SONG.mid --patches DIR|SONG|TUNE.bin -o TUNE.bin [--speech-channel N|none] [--program-map FILE]",
         {"-o", "--patches", "--speech-channel", "--program-map"}, {}, {"-o", "--patches"}, 1, import_midi_command},
        {"extract", "extract TUNE.bin -o DIR   (the patches, globals and speech texts as text)", {"-o"}, {}, {"-o"}, 1, extract_command},
        {"patches", "patches [SONG]   (the starter library's patches, and the programs a song plays)", {}, {}, {}, 0,
         patches_command, nullptr, 1},
        {"audition", "audition PATCH [NOTES...] [--watch]   (a library patch by name, or a .patch file; notes A4, C4:90, C4+E4+G4)",
         {}, {"--watch"}, {}, 1, audition_command, nullptr, 17},
        {"report", "report OUT.wav [--tune SONG|TUNE.bin]   (levels per bar and loudness of any WAV)", {"--tune"}, {}, {}, 1,
         report_command},
    };
    return table;
}

// A name that matches no entry yields the first one, so callers must pass a name from the table.
// run_tune_command does its own search to be able to report unknown names.
const Command& command(const char* name) {
    for (const Command& c : commands())
        if (std::string(c.name) == name) return c;
    return commands().front();
}


}  // namespace tune_cli

namespace {

using namespace tune_cli;

std::string usage_text() {
    std::string text;
    // The seven spaces are as wide as "usage: ", which lines up the commands; usage strings with a
    // second line carry the same indent themselves.
    for (const Command& c : commands()) text += std::string(text.empty() ? "usage: " : "       ") + "driftwane-tune " + c.usage + "\n";
    return text + "SONG is a song text (docs/tune-tools.md); TUNE.bin a tune image; CH a list of channels 1 to 16\n"
                  "(1,3,16); A-B bars from 0. Every command takes --help.\n";
}

// Starts at 1 because args[0] is the command name. On failure `out` may be partly filled, and
// `err` ends with the command's usage.
bool split_arguments(const Command& c, const std::vector<std::string>& args, Arguments& out, std::string& err) {
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone "-" counts as a positional, while anything longer with a leading dash must be a
        // known flag or option, even a negative number.
        if (a.size() > 1 && a[0] == '-') {
            if (std::find(c.flags.begin(), c.flags.end(), a) != c.flags.end()) {
                out.flags.insert(a);
                continue;
            }
            if (std::find(c.options.begin(), c.options.end(), a) == c.options.end()) {
                err = "driftwane-tune " + args[0] + ": unknown option '" + a + "'\n" + command_usage(c);
                return false;
            }
            if (i + 1 >= args.size()) {
                err = "driftwane-tune " + args[0] + ": " + a + " needs a value\n" + command_usage(c);
                return false;
            }
            // The next argument is taken as the value whatever it looks like, so a value may begin
            // with a dash. A repeated option keeps its last value.
            out.options[a] = args[++i];
        } else {
            out.positional.push_back(a);
        }
    }
    // Either the exact count or a larger one up to most_positional passes. For audition, with 1
    // and 17, that allows a patch and up to 16 notes.
    bool ok = out.positional.size() == c.positional ||
              (out.positional.size() > c.positional && out.positional.size() <= c.most_positional);
    for (const std::string& o : c.required) ok &= out.has(o);
    if (!ok) err = "driftwane-tune " + args[0] + ": wrong arguments\n" + command_usage(c);
    return ok;
}

}  // namespace

int run_tune_command(const std::vector<std::string>& args, std::string& out, std::string& err) {
    out.clear();
    err.clear();
    // Requested help is a success on `out`; a missing command gives the same text on `err` with
    // exit code 2.
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        (args.empty() ? err : out) = usage_text();
        return args.empty() ? 2 : 0;
    }
    for (const Command& c : commands()) {
        if (args[0] != c.name) continue;
        // Help is looked for before the arguments are split, so it works even when required
        // options are missing or others are unknown.
        if (std::find(args.begin() + 1, args.end(), "--help") != args.end() ||
            std::find(args.begin() + 1, args.end(), "-h") != args.end()) {
            out = command_usage(c);
            return 0;
        }
        Arguments a;
        if (!split_arguments(c, args, a, err)) return 2;
        return c.handler(a, out, err);
    }
    err = "driftwane-tune: unknown command '" + args[0] + "'\n" + usage_text();
    return 2;
}
