// What every command of driftwane-tune shares: its arguments split by the command's table, the
// error and usage lines, the check that an output is none of the inputs, and the options that
// several commands take (seconds, channel selections, a tune image file).
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "song/tune_data.h"

namespace tune_cli {

struct Command;
struct Arguments {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;
    std::set<std::string> flags;
    bool has(const std::string& o) const { return options.count(o) > 0; }
};

using Handler = int (*)(const Arguments&, std::string& out, std::string& err);

struct Command {
    const char* name;
    const char* usage;                 // after "driftwane-tune "
    std::vector<std::string> options;  // take a value
    std::vector<std::string> flags;
    std::vector<std::string> required;
    size_t positional;
    Handler handler;
    const char* more = nullptr;        // printed after the usage line (the keys of play)
    size_t most_positional = 0;        // more than `positional` may follow, up to this many
};

// The command table (commands.cpp), in the order the usage lists them.
const std::vector<Command>& commands();
// The entry of the named command; the first one when there is none.
const Command& command(const char* name);
std::string command_usage(const Command& c);

// Appends "driftwane-tune: MESSAGE" to err; returns 1.
int fail(std::string& err, const std::string& message);
// Replaces err with the command's message and usage; returns 2.
int usage_error(std::string& err, const Command& c, const std::string& message);
// False when the command's -o names one of its inputs (an output never overwrites what it reads).
bool output_is_new(const Arguments& a, std::string& error);
void warn(std::string& err, const std::vector<std::string>& warnings, const std::string& prefix = "");

// Reads an image and has both the tools' reader and the tune player accept it.
bool read_tune_file(const std::string& path, std::vector<uint8_t>& image, TuneData& tune, std::string& error);
// The value of option `name` in seconds, 0 to 3,600, if given; false with a message naming the value.
bool parse_seconds(const Arguments& a, const std::string& name, double& seconds, std::string& message);
// The channels --solo and --mute leave silent.
bool parse_selection(const Arguments& a, uint16_t& muted, std::string& error);

// The commands, one file each.
int build_command(const Arguments& a, std::string& out, std::string& err);
int dump_command(const Arguments& a, std::string& out, std::string& err);
int render_command(const Arguments& a, std::string& out, std::string& err);
int play_command(const Arguments& a, std::string& out, std::string& err);
int export_midi_command(const Arguments& a, std::string& out, std::string& err);
int import_midi_command(const Arguments& a, std::string& out, std::string& err);
int extract_command(const Arguments& a, std::string& out, std::string& err);
int report_command(const Arguments& a, std::string& out, std::string& err);
int patches_command(const Arguments& a, std::string& out, std::string& err);
int audition_command(const Arguments& a, std::string& out, std::string& err);

}  // namespace tune_cli
