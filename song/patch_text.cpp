/*
 * Converts patches and global parameters between text, PatchData or GlobalData, and the bytes of a
 * tune. Two tables, one for patches and one for globals, drive the text side: a row's position is
 * the index of its byte in params, and the row gives its name, value names and default. The
 * parsers start from the defaults, let parse_assignments overwrite what the text sets, and store
 * the result only if the whole text was accepted. build_patch_block packs the patches behind a
 * table of offsets, which patch_from_block follows back.
 */
#include "song/patch_text.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "song/patch_units.h"
#include "song/text_lines.h"

namespace {

using Names = std::vector<const char*>;

// In these lists a name's position is the byte stored for it, so "pulse" is 2 as an oscillator
// mode. Reordering a list or inserting a name would change what existing bytes mean.
const Names off_on = {"off", "on"};
const Names osc_modes = {"off", "saw", "pulse", "sine", "noise", "fm", "aux_a", "aux_b"};
const Names filter_modes = {"off", "lowpass", "bandpass", "highpass", "notch", "all", "ladder_lowpass", "ladder_highpass"};
const Names routings = {"single", "serial", "parallel"};
const Names distortion_modes = {"off",           "overdrive",       "clip",           "crusher",
                                "decimator",     "filter_lowpass",  "filter_bandpass", "filter_highpass",
                                "filter_notch",  "filter_all",      "filter_ladder_lowpass",
                                "filter_ladder_highpass"};
const Names lfo_modes = {"saw", "triangle", "square", "sine", "sample_hold"};
const Names polarities = {"positive", "negative", "bipolar"};
const Names key_syncs = {"none", "oscillators", "everything"};
const Names effect_orders = {"distortion_first", "chorus_first"};
const Names compressor_modes = {"off", "peak", "rms"};
const Names stereo_modes = {"linked", "independent"};
// written_pitch_warning tests for sources 8 and 9, which are env1 and env2 here, so those two must
// keep their places.
const Names route_sources = {"velocity", "cc1", "cc2", "cc3", "cc4",  "cc5", "cc6",
                             "cc7",      "env1", "env2", "lfo1", "lfo2", "key"};

// One row of a parameter table. The row does not store its index: its position in the table is the
// index.
struct Param {
    std::string name;
    const Names* names;  // null: a plain number
    uint8_t fallback;    // value when the text leaves the parameter out
    std::string group;   // a heading written before the parameter in the decompiled text, or empty
};

void add(std::vector<Param>& t, std::string name, const Names* names, uint8_t fallback, std::string group = {}) {
    t.push_back({std::move(name), names, fallback, std::move(group)});
}

// Adds four rows, used for the voice with an empty prefix and for the channel with "channel.". A
// prefix brings its own dot.
void add_distortion(std::vector<Param>& t, const std::string& prefix, const std::string& group) {
    add(t, prefix + "distortion.mode", &distortion_modes, 0, group);
    add(t, prefix + "distortion.drive", nullptr, 32);
    add(t, prefix + "distortion.level", nullptr, 64);  // level, rate or cutoff by mode
    add(t, prefix + "distortion.bias", nullptr, 64);   // bias, mask or resonance by mode
}

// The main delay and the channel chorus share these seven rows. The two times are named by prefix,
// giving "delay.left" but "channel.chorus.delay_left" and avoiding "delay.delay_left".
void add_modulated_delay(std::vector<Param>& t, const std::string& prefix, const std::string& group) {
    add(t, prefix + "amount", nullptr, 64, group);
    add(t, prefix + "feedback", nullptr, 64);
    add(t, prefix + (prefix == "delay." ? "left" : "delay_left"), nullptr, 0);
    add(t, prefix + (prefix == "delay." ? "right" : "delay_right"), nullptr, 0);
    add(t, prefix + "rate", nullptr, 0);
    add(t, prefix + "depth", nullptr, 0);
    add(t, prefix + "phase", nullptr, 64);
}

// Serves the channel and the main compressor, so a row added here moves the later parameters of
// both tables.
void add_compressor(std::vector<Param>& t, const std::string& prefix, const std::string& group) {
    add(t, prefix + "mode", &compressor_modes, 0, group);
    add(t, prefix + "stereo", &stereo_modes, 0);
    add(t, prefix + "auto_gain", &off_on, 0);
    add(t, prefix + "lookahead", nullptr, 0);
    add(t, prefix + "threshold", nullptr, 64);
    add(t, prefix + "ratio", nullptr, 64);
    add(t, prefix + "attack", nullptr, 64);
    add(t, prefix + "release", nullptr, 64);
    add(t, prefix + "output_gain", nullptr, 64);
}

// The order of the rows is part of the byte format. A row's number is also its number as a route
// destination, and the vp_ indices must agree with it: pan is 0, transpose 1, osc1.mode 2 and, six
// rows on, osc2.mode 8. The table needs patch_param_count rows, since route_destination_name looks
// up each number below that count here.
std::vector<Param> make_patch_params() {
    std::vector<Param> t;
    add(t, "pan", nullptr, 64, "voice");
    add(t, "transpose", nullptr, 64);
    for (int o = 1; o <= 3; ++o) {
        const std::string p = "osc" + std::to_string(o) + ".";
        // These six rows are one oscillator's stride; the pitch check reads transpose, detune and
        // volume at 2, 3 and 5 from the mode.
        add(t, p + "mode", &osc_modes, 0, "oscillator " + std::to_string(o));
        add(t, p + "ring", &off_on, 0);
        add(t, p + "transpose", nullptr, 64);
        add(t, p + "detune", nullptr, 64);
        add(t, p + "color", nullptr, 64);
        add(t, p + "volume", nullptr, 96);
    }
    for (int f = 1; f <= 2; ++f) {
        const std::string p = "filter" + std::to_string(f) + ".";
        add(t, p + "mode", &filter_modes, 0, "filter " + std::to_string(f));
        add(t, p + "cutoff", nullptr, 127);
        add(t, p + "resonance", nullptr, 0);
    }
    add(t, "filter.routing", &routings, 0, "filter routing");
    add(t, "filter.balance", nullptr, 64);
    add_distortion(t, "", "voice distortion");
    for (int e = 1; e <= 2; ++e) {
        const std::string p = "env" + std::to_string(e) + ".";
        add(t, p + "attack", nullptr, 0, "envelope " + std::to_string(e));
        add(t, p + "decay", nullptr, 64);
        add(t, p + "sustain", nullptr, 127);
        add(t, p + "sustain_time", nullptr, 64);
        add(t, p + "release", nullptr, 64);
        add(t, p + "amplify", nullptr, 127);
    }
    for (int l = 1; l <= 2; ++l) {
        const std::string p = "lfo" + std::to_string(l) + ".";
        // 3 is "sine" in lfo_modes.
        add(t, p + "mode", &lfo_modes, 3, "LFO " + std::to_string(l));
        add(t, p + "key_sync", &off_on, 0);
        add(t, p + "envelope_mode", &off_on, 0);
        add(t, p + "rate", nullptr, 64);
        add(t, p + "phase", nullptr, 0);
        add(t, p + "polarity", &polarities, 0);
        add(t, p + "amplify", nullptr, 0);
    }
    add(t, "key_sync", &key_syncs, 0, "note start");
    add(t, "channel.volume", nullptr, 127, "channel strip");
    add(t, "channel.aux_a_receive", nullptr, 0);
    add(t, "channel.aux_b_receive", nullptr, 0);
    add(t, "channel.aux_a_send", nullptr, 0);
    add(t, "channel.aux_b_send", nullptr, 0);
    add(t, "channel.reverb_send", nullptr, 0);
    add(t, "channel.delay_send", nullptr, 0);
    add(t, "channel.effect_order", &effect_orders, 0);
    add(t, "channel.bass_boost", nullptr, 0);
    add_distortion(t, "channel.", "channel distortion");
    add_modulated_delay(t, "channel.chorus.", "channel chorus");
    add_compressor(t, "channel.compressor.", "channel compressor");
    return t;
}

// The order is the byte order of the global block, as for patches.
std::vector<Param> make_global_params() {
    std::vector<Param> t;
    add(t, "reverb.time", nullptr, 64, "reverb");
    add(t, "reverb.damping", nullptr, 64);
    add(t, "reverb.low_cut", nullptr, 0);
    add(t, "reverb.volume", nullptr, 0);
    add_modulated_delay(t, "delay.", "delay");
    add(t, "low_cut", nullptr, 0, "cut filters");
    add(t, "high_cut", nullptr, 127);
    add_compressor(t, "compressor.", "main compressor");
    return t;
}

// Built on the first call and never changed afterwards, so pointers to its names stay valid while
// the program runs.
const std::vector<Param>& patch_params() {
    static const std::vector<Param> table = make_patch_params();
    return table;
}

const std::vector<Param>& global_params() {
    static const std::vector<Param> table = make_global_params();
    return table;
}

// The match is exact, including case. The index found is the byte to store; -1 means no such name.
int find_name(const Names& names, const std::string& token) {
    for (size_t i = 0; i < names.size(); ++i)
        if (token == names[i]) return static_cast<int>(i);
    return -1;
}

// A byte beyond the list is written as a number, which parse_value accepts, so an unnamed mode
// survives a trip through text.
std::string value_text(const Param& p, uint8_t value) {
    if (p.names && value < p.names->size()) return (*p.names)[value];
    return std::to_string(value);
}

// For an on/off parameter this gives "off, on, or 0 to 127".
std::string expected_values(const Param& p) {
    std::string s;
    if (p.names)
        for (const char* n : *p.names) s += std::string(n) + ", ";
    return s + (p.names ? "or " : "") + "0 to 127";
}

// Tries a value name first, then a value with a unit, then a plain number from 0 to 127. A
// parameter with names takes numbers too: "osc1.mode = 2" equals "osc1.mode = pulse".
uint8_t parse_value(const TextLine& line, size_t token, const Param& p, bool global, int index,
                    const UnitContext& units) {
    const std::string what = "a value for " + p.name + " (" + expected_values(p) + ")";
    const std::string& t = line.token(token, what);
    if (p.names) {
        const int named = find_name(*p.names, t);
        if (named >= 0) return static_cast<uint8_t>(named);
    }
    uint8_t raw = 0;
    std::string why;
    switch (parse_unit_value(global, index, t, units, raw, why)) {
        case UnitResult::converted: return raw;
        // The text was recognized as a unit value but does not suit this parameter, so the line
        // fails with the reason from parse_unit_value.
        case UnitResult::refused: line.fail(p.name + " = " + t + ": " + p.name + " " + why);
        case UnitResult::plain: break;
    }
    if (!is_integer(t)) line.expected(what, token);
    const int64_t v = std::stoll(t);
    if (v < 0 || v > 127) line.expected(what, token);
    return static_cast<uint8_t>(v);
}

int find_param(const std::vector<Param>& table, const std::string& name) {
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].name == name) return static_cast<int>(i);
    return -1;
}

// A name and its number give the same byte: "lfo1" and "10" are both 10.
uint8_t parse_source(const TextLine& line, size_t token) {
    const std::string what = "a route source (velocity, cc1 to cc7, env1, env2, lfo1, lfo2, key, or 0 to 127)";
    const std::string& t = line.token(token, what);
    const int named = find_name(route_sources, t);
    if (named >= 0) return static_cast<uint8_t>(named);
    if (!is_integer(t) || std::stoll(t) < 0 || std::stoll(t) > 127) line.expected(what, token);
    return static_cast<uint8_t>(std::stoll(t));
}

// A parameter name becomes its row number in the patch table, so "transpose" is 1. Numbers are
// taken as they are, including those that name no parameter.
uint8_t parse_destination(const TextLine& line, size_t token) {
    const std::string what = "a route destination (a parameter name, none, or 0 to 127)";
    const std::string& t = line.token(token, what);
    const int named = find_param(patch_params(), t);
    if (named >= 0) return static_cast<uint8_t>(named);
    if (t == "none") return static_cast<uint8_t>(mod_destination_end);
    if (!is_integer(t) || std::stoll(t) < 0 || std::stoll(t) > 127) line.expected(what, token);
    return static_cast<uint8_t>(std::stoll(t));
}

// Reads "name = value" lines into `values` (the table's parameters); `extra` handles the other line
// kinds of the format and returns false for a line it does not know.
template <typename Extra>
void parse_assignments(std::vector<TextLine> lines, const std::vector<Param>& table, uint8_t* values, bool global,
                       const UnitContext& units, Extra extra) {
    // Keeps the line where each parameter was first set, for the message about a second one.
    std::map<int, int> seen;  // parameter -> line
    for (TextLine& line : lines) {
        // This has to come first: extra and the checks below expect "=" as a token of its own.
        split_assignment(line);
        // extra sees each line before the table does, so its keywords take precedence over
        // parameter names.
        if (extra(line)) continue;
        const int index = find_param(table, line.tokens[0]);
        if (index < 0) line.expected("a parameter name", 0);
        if (line.token(1, "'='") != "=") line.expected("'='", 1);
        // "env1.attack = 20 ms" splits into four tokens. Without this check 20 would be read as a
        // raw value and the line refused only for its extra token, with no hint about the blank.
        if (line.tokens.size() == 4)
            for (const char* u : {"ms", "s", "Hz", "kHz", "dB", "st", "ct"})
                if (line.tokens[3] == u)
                    line.fail(table[index].name + " = " + line.tokens[2] + " " + u + ": the unit follows its number without a blank (" +
                              line.tokens[2] + u + ")");
        values[index] = parse_value(line, 2, table[index], global, index, units);
        if (line.tokens.size() > 3) line.expected("the end of the line", 3);
        // The value has already been overwritten when a repeat is found. That does no harm, as
        // both callers parse into a local copy and drop it on failure. emplace leaves the first
        // entry alone, so at->second is the earlier line.
        const auto [at, fresh] = seen.emplace(index, line.number);
        if (!fresh) line.fail(table[index].name + " is set twice (first on line " + std::to_string(at->second) + ")");
    }
}

// Each value as the byte it is, with its meaning in the parameter's unit as a comment beside it.
void write_assignments(std::string& out, const std::vector<Param>& table, const uint8_t* values, bool global) {
    for (size_t i = 0; i < table.size(); ++i) {
        // A blank line goes before each heading except the one at the top.
        if (!table[i].group.empty()) out += (i ? "\n# " : "# ") + table[i].group + "\n";
        std::string line = table[i].name + " = " + value_text(table[i], values[i]);
        // The unit is worked out with a default UnitContext, not that of a particular song. It is
        // only a comment; the value before it is what counts when the text is read again.
        const std::string unit = unit_value_text(global, static_cast<int32_t>(i), values[i], UnitContext{});
        // The comments line up after 32 characters; a longer assignment gets a single blank
        // instead.
        if (!unit.empty()) line += std::string(line.size() < 32 ? 32 - line.size() : 1, ' ') + "# " + unit;
        out += line + "\n";
    }
}

}  // namespace

// Sets the parameters only; polyphony and routes stay as PatchData initializes them.
PatchData default_patch() {
    PatchData p;
    for (size_t i = 0; i < patch_params().size(); ++i) p.params[i] = patch_params()[i].fallback;
    return p;
}

GlobalData default_globals() {
    GlobalData g;
    for (size_t i = 0; i < global_params().size(); ++i) g.params[i] = global_params()[i].fallback;
    return g;
}

// at() throws for an index outside the table, and a negative index becomes a huge one and throws
// too. The returned pointer belongs to the static table and must not be freed.
const char* patch_param_name(int32_t index) { return patch_params().at(index).name.c_str(); }
const char* global_param_name(int32_t index) { return global_params().at(index).name.c_str(); }

// Gives a name, "none" or a plain number, the three forms parse_destination reads.
std::string route_destination_name(uint8_t destination) {
    if (destination < patch_param_count) return patch_params()[destination].name;
    if (destination == mod_destination_end) return "none";
    return std::to_string(destination);
}

// 12 gives "key"; 13 is past the list and gives "13".
std::string route_source_name(uint8_t source) {
    if (source < route_sources.size()) return route_sources[source];
    return std::to_string(source);
}

// Parameters left out of the text keep their defaults, but polyphony must be given. out is
// assigned at the end, so after an error it still holds what it had before.
bool parse_patch_text(const std::string& text, const std::string& file, PatchData& out, std::string& error,
                      const UnitContext& units) {
    try {
        PatchData patch = default_patch();
        // 0 means not seen yet; otherwise it is the line of the polyphony setting, which also
        // serves the message about a second one.
        int polyphony_line = 0;
        auto extra = [&](const TextLine& line) {
            if (line.tokens[0] == "polyphony") {
                if (polyphony_line) line.fail("polyphony is set twice (first on line " + std::to_string(polyphony_line) + ")");
                if (line.token(1, "'='") != "=") line.expected("'='", 1);
                patch.polyphony = static_cast<uint8_t>(parse_integer(line, 2, 1, 64, "a polyphony"));
                if (line.tokens.size() > 3) line.expected("the end of the line", 3);
                polyphony_line = line.number;
                return true;
            }
            if (line.tokens[0] != "route") return false;
            PatchRoute route;
            route.source = parse_source(line, 1);
            if (line.token(2, "'->'") != "->") line.expected("'->'", 2);
            route.destination = parse_destination(line, 3);
            route.amount = static_cast<uint8_t>(parse_integer(line, 4, 0, 127, "a route amount"));
            if (line.tokens.size() > 5) line.expected("the end of the line", 5);
            // patch_to_bytes stores the number of routes in one byte, so 255 is the most it can
            // express.
            if (patch.routes.size() == 255) line.fail("expected at most 255 routes");
            patch.routes.push_back(route);
            return true;
        };
        parse_assignments(split_lines(text, file), patch_params(), patch.params, false, units, extra);
        if (!polyphony_line) throw TextError(file + ": expected a line 'polyphony = N' (1 to 64)");
        out = patch;
        return true;
    } catch (const TextError& e) {
        error = e.what();
        return false;
    }
}

bool parse_global_text(const std::string& text, const std::string& file, GlobalData& out, std::string& error,
                       const UnitContext& units) {
    try {
        GlobalData globals = default_globals();
        // Global text has no other kinds of line, so "polyphony" or "route" here is reported as an
        // unknown parameter name.
        parse_assignments(split_lines(text, file), global_params(), globals.params, true, units,
                          [](const TextLine&) { return false; });
        out = globals;
        return true;
    } catch (const TextError& e) {
        error = e.what();
        return false;
    }
}

// Writes the form parse_patch_text reads. Polyphony gets a line of its own because it is not in
// the parameter table.
std::string patch_to_text(const PatchData& patch) {
    std::string out;
    write_assignments(out, patch_params(), patch.params, false);
    out += "\npolyphony = " + std::to_string(patch.polyphony) + "\n";
    if (!patch.routes.empty()) out += "\n# modulation: route source -> destination amount (64 adds nothing)\n";
    for (const PatchRoute& r : patch.routes)
        out += "route " + route_source_name(r.source) + " -> " + route_destination_name(r.destination) + " " +
               std::to_string(r.amount) + "\n";
    return out;
}

std::string global_to_text(const GlobalData& globals) {
    std::string out;
    write_assignments(out, global_params(), globals.params, true);
    return out;
}

// The layout is the parameters, polyphony, the route count, then three bytes per route. Amount
// comes before destination here, unlike in the text. Two routes make patch_param_count + 2 + 6
// bytes.
std::vector<uint8_t> patch_to_bytes(const PatchData& patch) {
    std::vector<uint8_t> out(patch.params, patch.params + patch_param_count);
    out.push_back(patch.polyphony);
    out.push_back(static_cast<uint8_t>(patch.routes.size()));
    for (const PatchRoute& r : patch.routes) {
        out.push_back(r.source);
        out.push_back(r.amount);
        out.push_back(r.destination);
    }
    return out;
}

bool patch_from_bytes(const uint8_t* bytes, size_t size, PatchData& out) {
    // The fixed part must be there before its route count can be read; the count then tells how
    // many bytes are needed in all. Both checks come before out is touched. Bytes after the last
    // route are ignored, which patch_from_block needs because it passes the whole rest of the
    // block.
    if (size < static_cast<size_t>(patch_routes_offset)) return false;
    const size_t routes = bytes[patch_route_count_offset];
    if (size < patch_routes_offset + 3 * routes) return false;
    std::memcpy(out.params, bytes, patch_param_count);
    out.polyphony = bytes[patch_polyphony_offset];
    out.routes.clear();
    for (size_t i = 0; i < routes; ++i) {
        const uint8_t* r = bytes + patch_routes_offset + 3 * i;
        out.routes.push_back({r[0], r[1], r[2]});
    }
    return true;
}

std::vector<uint8_t> globals_to_bytes(const GlobalData& globals) {
    return std::vector<uint8_t>(globals.params, globals.params + global_param_count);
}

// The block opens with one 4-byte offset per program, lowest byte first and counted from the start
// of the block. With programs 0 and 2 present the table takes 12 bytes: entries 0 and 1 are both
// 12, so the absent program 1 plays program 0's patch, and entry 2 is 12 plus the size of patch 0.
// present must be as long as programs.
std::vector<uint8_t> build_patch_block(const std::vector<PatchData>& programs, const std::vector<bool>& present) {
    std::vector<uint8_t> block(4 * programs.size());
    // Patches are gathered apart so that block.size() stays the length of the table throughout the
    // loop.
    std::vector<uint8_t> patches;
    for (size_t p = 0; p < programs.size(); ++p) {
        uint32_t offset = static_cast<uint32_t>(block.size());  // program 0's patch, right after the table
        if (present[p]) {
            offset = static_cast<uint32_t>(block.size() + patches.size());
            const std::vector<uint8_t> bytes = patch_to_bytes(programs[p]);
            patches.insert(patches.end(), bytes.begin(), bytes.end());
        }
        for (int b = 0; b < 4; ++b) block[4 * p + b] = static_cast<uint8_t>(offset >> (8 * b));
    }
    block.insert(block.end(), patches.begin(), patches.end());
    return block;
}

// The block stores no count. Program 0's patch follows the table directly, so its offset is the
// table's length: 12 means three programs. The result is held to what fits in size and to 128.
uint32_t patch_block_program_count(const uint8_t* block, size_t size) {
    if (size < 4) return 0;
    // The top byte is widened before the shift; as an int, a value of 128 or more would run into
    // the sign bit.
    const uint32_t first = block[0] | block[1] << 8 | block[2] << 16 | static_cast<uint32_t>(block[3]) << 24;
    const uint64_t entries = std::min<uint64_t>(first, size) / 4;
    return static_cast<uint32_t>(std::min<uint64_t>(entries, 128));
}

// program should be below patch_block_program_count, since past the table patch bytes would be
// read as an offset. The entry position is computed in 64 bits, so a large program number cannot
// wrap round to a small one.
bool patch_from_block(const uint8_t* block, size_t size, uint32_t program, PatchData& out) {
    const uint64_t entry = 4ull * program;
    if (entry + 4 > size) return false;
    const uint8_t* e = block + entry;
    const uint64_t offset = e[0] | e[1] << 8 | e[2] << 16 | static_cast<uint64_t>(e[3]) << 24;
    // An offset equal to size passes here, but leaves zero bytes, which patch_from_bytes refuses.
    if (offset > size) return false;
    return patch_from_bytes(block + offset, size - offset, out);
}
