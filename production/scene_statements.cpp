// The statements of a scene: the director's fields by name, the window placements, the envelopes'
// set-up, the texts, the clock rule and the music restart.
#include <cstdio>

#include "production/compiler.h"
#include "production/fields.h"
#include "production/line_tokens.h"

namespace {

const char* const envelope_names[envelope_count] = {"flash", "fade", "sync1", "sync2", "beat"};

// Used only in the message that lists the allowed names. compile_scene_statement does not read it,
// so a new statement has to be added in both places. ENVELOPE stands for one of the envelope
// names.
const char* const statement_names[] = {
    "clock", "text", "greetings", "greeting_index", "trigger", "reset_pulses", "restart_music", "on", "drive",
    "pass", "logo_y", "triangle_x", "triangle_y", "console_text_x", "ENVELOPE.rate", "ENVELOPE.value", "end"};

// %g drops trailing zeros, so a range of 0 and 1 prints as "0 to 1".
std::string range_text(float low, float high) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g to %g", static_cast<double>(low), static_cast<double>(high));
    return buffer;
}

std::string all_names() {
    int count = 0;
    const FieldInfo* table = field_table(&count);
    std::string s;
    for (int i = 0; i < count; ++i) s += std::string(i ? ", " : "") + table[i].name;
    return s + ", " + list_names(statement_names, sizeof statement_names / sizeof statement_names[0]);
}

// -1 marks a character that is no hex digit; read_colour stops on it.
int hex_digit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

// Values of `count` numbers from words[first..]; a trailing word may be the field's unit.
bool read_numbers(Compiler& c, int line, const FieldInfo& f, size_t first, int count, float* out) {
    const std::vector<std::string>& w = c.words;
    size_t end = w.size();
    // One extra word is allowed only if it is exactly the field's unit: for one number from
    // words[2] the line has three words, or four with the unit last. Any other extra word makes
    // the count wrong and ends in the message below.
    if (end == first + static_cast<size_t>(count) + 1 && f.unit[0] != '\0' && w.back() == f.unit) end -= 1;
    if (end != first + static_cast<size_t>(count)) {
        std::string want = count == 1 ? "one number" : std::to_string(count) + " numbers";
        if (f.unit[0] != '\0') want += std::string(" (in ") + f.unit + ")";
        return c.fail(line, std::string(f.name) + " takes " + want);
    }
    for (int i = 0; i < count; ++i) {
        // A value lands in `out` before its range is checked, so `out` is meaningful only when
        // this returns true.
        if (!parse_float(w[first + static_cast<size_t>(i)], &out[i]))
            return c.fail(line, std::string(f.name) + ": '" + w[first + static_cast<size_t>(i)] + "' is not a number");
        if (out[i] < f.low || out[i] > f.high)
            return c.fail(line, std::string(f.name) + " is " + range_text(f.low, f.high) + ", not " +
                                     w[first + static_cast<size_t>(i)]);
    }
    return true;
}

// Both spellings end as three components. "#e0a060" gets here as one word because split_line
// starts no comment at a '#' that comes after other words and touches the text behind it. Three
// plain numbers go through read_numbers and the field's range.
bool read_colour(Compiler& c, int line, const FieldInfo& f, Rgb* out) {
    const std::vector<std::string>& w = c.words;
    if (w.size() == 3 && !w[2].empty() && w[2][0] == '#') {
        const std::string& s = w[2];
        int v[6];
        bool ok = s.size() == 7;
        // Stops at the first bad digit; v is used only once all six are read. For #e0a060 the red
        // part e0 gives 14 * 16 + 0 = 224, and 224 / 255 is about 0.878.
        for (int i = 0; ok && i < 6; ++i) ok = (v[i] = hex_digit(s[static_cast<size_t>(i) + 1])) >= 0;
        if (!ok) return c.fail(line, std::string(f.name) + ": a colour is #rrggbb or three numbers 0 to 1");
        *out = {static_cast<float>(v[0] * 16 + v[1]) / 255.0f, static_cast<float>(v[2] * 16 + v[3]) / 255.0f,
                static_cast<float>(v[4] * 16 + v[5]) / 255.0f};
        return true;
    }
    float rgb[3];
    if (!read_numbers(c, line, f, 2, 3, rgb)) return false;
    *out = {rgb[0], rgb[1], rgb[2]};
    return true;
}

// Stores the value in the DirectorState member that the field's table entry points to, so a new
// field of a known kind needs no code here. The caller has already checked that w[1] is '=', and
// the value starts at w[2].
bool read_field(Compiler& c, int line, const FieldInfo& f, Scene& scene) {
    const std::vector<std::string>& w = c.words;
    DirectorState& d = scene.values;
    switch (f.kind) {
    case FieldKind::boolean:
        if (w.size() == 3 && (w[2] == "on" || w[2] == "true")) d.*f.boolean = true;
        else if (w.size() == 3 && (w[2] == "off" || w[2] == "false")) d.*f.boolean = false;
        else return c.fail(line, std::string(f.name) + " is on or off");
        return true;
    case FieldKind::integer: {
        int v = 0;
        if (w.size() != 3 || !parse_int(w[2], &v)) return c.fail(line, std::string(f.name) + " takes a whole number");
        // The table holds the limits as floats; the casts let integers be compared as integers.
        if (v < static_cast<int>(f.low) || v > static_cast<int>(f.high))
            return c.fail(line, std::string(f.name) + " is " + range_text(f.low, f.high) + ", not " + w[2]);
        d.*f.integer = v;
        return true;
    }
    case FieldKind::number: return read_numbers(c, line, f, 2, 1, &(d.*f.number));
    case FieldKind::colour: return read_colour(c, line, f, &(d.*f.colour));
    case FieldKind::vec3: {
        float v[3];
        if (!read_numbers(c, line, f, 2, 3, v)) return false;
        d.*f.vec3 = {v[0], v[1], v[2]};
        return true;
    }
    case FieldKind::background: {
        if (w.size() >= 3 && w[2] == "shader") {
            // An empty pair of quotes arrives as a lone quote, so the size test refuses an empty
            // file name.
            if (w.size() != 4 || !is_quoted(w[3]) || w[3].size() < 2)
                return c.fail(line, "write 'background = shader \"FILE.frag\"'");
            // Two members describe the background and have to agree: a shader sets its index and
            // Background::user, a named background sets the index back to -1. The last such line
            // in a scene wins.
            scene.background_shader = c.shader_index(unquoted(w[3]), line);
            d.background = Background::user;
            return true;
        }
        Background b = Background::none;
        if (w.size() != 3 || !find_background(w[2], &b)) {
            std::string names;
            // Lists the names from 0 through towers, so a background placed after towers in the
            // enum is left out.
            for (int i = 0; i <= static_cast<int>(Background::towers); ++i)
                names += std::string(i ? ", " : "") + background_name(static_cast<Background>(i));
            return c.fail(line, "background '" + (w.size() > 2 ? w[2] : std::string()) + "' is not one of " + names +
                                    ", or shader \"FILE.frag\"");
        }
        d.background = b;
        scene.background_shader = -1;
        return true;
    }
    }
    return false;
}

// N, centre, centre + N, centre - N, or (console_text_x) centred N columns.
bool read_placement(Compiler& c, int line, Placement& p, bool columns) {
    const std::vector<std::string>& w = c.words;
    const std::string& name = w[0];
    int n = 0;
    // Word counts are tested before the words, since a short line has no w[3] or w[4]. The sign is
    // a word of its own: 'centre - 12 px' stores -12, while 'centre -12' matches no form.
    if (w.size() >= 3 && w.size() <= 4 && parse_int(w[2], &n) && (w.size() == 3 || w[3] == "px")) {
        p = {Anchor::start, n};
    } else if (w.size() >= 3 && w[2] == "centre" && w.size() == 3) {
        p = {Anchor::centre, 0};
    } else if (w.size() >= 5 && w.size() <= 6 && w[2] == "centre" && (w[3] == "+" || w[3] == "-") &&
               parse_int(w[4], &n) && (w.size() == 5 || w[5] == "px")) {
        p = {Anchor::centre, w[3] == "-" ? -n : n};
    } else if (columns && w.size() == 5 && w[2] == "centred" && parse_int(w[3], &n) && w[4] == "columns") {
        // A number of columns has its own range and returns before the pixel range is checked
        // below.
        if (n < 0 || n > 1000) return c.fail(line, name + ": the columns are 0 to 1000, not " + w[3]);
        p = {Anchor::centred_columns, n};
        return true;
    } else {
        return c.fail(line, name + " is N px, 'centre', or 'centre + N px'" +
                                (columns ? std::string(", or 'centred N columns'") : std::string()));
    }
    if (p.offset < -10000 || p.offset > 10000) return c.fail(line, name + ": the offset is -10000 to 10000 px");
    return true;
}

int find_envelope(const std::string& name) {
    for (int i = 0; i < envelope_count; ++i)
        if (name == envelope_names[i]) return i;
    return -1;
}

// Takes any name with a dot that the caller did not match earlier, so 'FIELD.r = 0.5' ends here
// too and is answered as an unknown envelope. The caller's test for the dot is what makes both
// substr calls split the name.
bool read_envelope_field(Compiler& c, int line, Scene& scene) {
    const std::vector<std::string>& w = c.words;
    const size_t dot = w[0].find('.');
    const int e = find_envelope(w[0].substr(0, dot));
    const std::string part = w[0].substr(dot + 1);
    if (e < 0)
        return c.fail(line, "no envelope is named '" + w[0].substr(0, dot) + "'; the envelopes are " +
                                list_names(envelope_names, envelope_count));
    if (part != "rate" && part != "value") return c.fail(line, "an envelope has a rate and a value, not '" + part + "'");
    float v = 0.0f;
    if (w.size() != 3 || w[1] != "=" || !parse_float(w[2], &v)) return c.fail(line, w[0] + " takes one number");
    EnvelopeSetup& s = scene.envelopes[e];
    if (part == "rate") {
        if (v < 0.0f || v > 1000.0f) return c.fail(line, w[0] + " is 0 to 1000 (per second), not " + w[2]);
        // 0 is a valid rate and a valid value, so a flag records that the text gave one.
        s.set_rate = true;
        s.rate = v;
    } else {
        if (v < 0.0f || v > 1.0f) return c.fail(line, w[0] + " is 0 to 1, not " + w[2]);
        s.set_value = true;
        s.value = v;
    }
    return true;
}

}  // namespace

// Serves the scene's own trigger line and an event's trigger action, reading names from
// words[first] to the end of c.words. Bits are added to *mask, so several triggers add up and a
// repeated name changes nothing: flash (0) and sync1 (2) give 1 | 4 = 5.
bool read_envelope_list(Compiler& c, int line, size_t first, uint8_t* mask) {
    const std::vector<std::string>& w = c.words;
    if (first >= w.size()) return c.fail(line, "trigger names one or more of " + list_names(envelope_names, envelope_count));
    for (size_t i = first; i < w.size(); ++i) {
        const int e = find_envelope(w[i]);
        if (e < 0)
            return c.fail(line, "no envelope is named '" + w[i] + "'; the envelopes are " +
                                    list_names(envelope_names, envelope_count));
        *mask = static_cast<uint8_t>(*mask | (1u << e));
    }
    return true;
}

// Opens find_envelope to compile_drive; -1 means that no envelope has the name.
int envelope_index(const std::string& name) { return find_envelope(name); }

// Runs one statement, chosen by its first word. Those without a value come first, then the check
// that the line reads NAME = VALUE, then the special names, the dotted names and last the field
// table. A field that shared its name with an earlier statement would never be reached.
bool compile_scene_statement(Compiler& c, int line, Scene& scene) {
    const std::vector<std::string>& w = c.words;
    const std::string& name = w[0];
    if (name == "on") return compile_event(c, line, scene);
    if (name == "drive") return compile_drive(c, line, scene);
    if (name == "trigger") return read_envelope_list(c, line, 1, &scene.trigger_mask);
    if (name == "reset_pulses" || name == "restart_music") {
        if (w.size() != 1) return c.fail(line, name + " stands alone on its line");
        (name == "reset_pulses" ? scene.reset_pulses : scene.restart_music) = true;
        return true;
    }
    // A bare 'text' opens a block of lines; with more words it goes on to 'text = empty' below.
    if (name == "text" && w.size() == 1) return c.read_text_block(line, &scene.text);
    if (name == "greetings") {
        if (w.size() != 1) return c.fail(line, "'greetings' stands alone; its texts follow, then 'end'");
        int at = line;
        // read_line refills c.words, so inside this loop w and name no longer describe the
        // 'greetings' line. Messages use the line numbers kept in `line` and `at`.
        while (c.read_line(&at)) {
            if (c.words[0] == "end" && c.words.size() == 1) return true;
            int text = -1;
            if (c.words[0] != "text" || c.words.size() != 1) {
                // Reading goes on after a wrong line so that further errors are found too. A
                // 'scene' or 'schedule' line means that the 'end' was left out, and going on would
                // swallow the statements after it.
                c.fail(at, "a greetings list holds 'text' blocks and ends with 'end'");
                if (c.words[0] == "scene" || c.words[0] == "schedule") return false;
                continue;
            }
            if (c.read_text_block(at, &text)) {
                if (scene.greetings.size() >= 1000) return c.fail(at, "more than 1000 greetings");
                scene.greetings.push_back(text);
            }
        }
        return c.fail(line, "the greetings have no 'end'");
    }
    if (w.size() < 3 || w[1] != "=") {
        if (find_field(name) != nullptr || name == "clock" || name == "text" || name == "greeting_index")
            return c.fail(line, "write '" + name + " = VALUE'");
        return c.fail(line, "unknown name '" + name + "'; allowed in a scene: " + all_names());
    }
    if (name == "clock") {
        if (w.size() == 3 && w[2] == "restart") scene.clock = ClockRule::restart;
        else if (w.size() == 3 && w[2] == "run_on") scene.clock = ClockRule::run_on;
        else return c.fail(line, "clock is restart or run_on");
        return true;
    }
    if (name == "text") {
        if (w.size() != 3 || w[2] != "empty") return c.fail(line, "write 'text = empty', or 'text' and its lines below");
        scene.empty_text = true;
        // Forgets a text block that an earlier line of the scene may have set.
        scene.text = -1;
        return true;
    }
    if (name == "greeting_index") {
        int v = 0;
        if (w.size() != 3 || !parse_int(w[2], &v) || v != 0)
            return c.fail(line, "greeting_index = 0 is the only value: the greetings start over");
        scene.reset_greeting = true;
        return true;
    }
    if (name == "pass") {
        if (w.size() == 3 && w[2] == "none") {
            // -1 is the index for no shader; attach_tracked_uniforms skips it.
            scene.pass_shader = -1;
            return true;
        }
        if (w.size() != 4 || w[2] != "shader" || !is_quoted(w[3]) || w[3].size() < 2)
            return c.fail(line, "write 'pass = shader \"FILE.frag\"' or 'pass = none'");
        scene.pass_shader = c.shader_index(unquoted(w[3]), line);
        return true;
    }
    if (name == "logo_y") return read_placement(c, line, scene.logo_y, false);
    if (name == "triangle_x") return read_placement(c, line, scene.triangle_x, false);
    if (name == "triangle_y") return read_placement(c, line, scene.triangle_y, false);
    if (name == "console_text_x") return read_placement(c, line, scene.console_text_x, true);
    if (name.find('.') != std::string::npos) return read_envelope_field(c, line, scene);
    const FieldInfo* f = find_field(name);
    if (f == nullptr) return c.fail(line, "unknown name '" + name + "'; allowed in a scene: " + all_names());
    return read_field(c, line, *f, scene);
}
