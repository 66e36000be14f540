/*
 * Turns one token of a song line into items with a tick: notes, note-offs, controller values and
 * ramps, bends and program changes. parse_item tells the forms apart and hands the longer ones to
 * helpers, which append to `out`. Errors go through the line's fail and expected, and the code
 * after those calls relies on their not returning. A program name may also add a library patch to
 * the song's patch set, so parsing can change the context.
 */
#include "song/song_items.h"

#include <algorithm>
#include <cmath>

#include "song/note_names.h"
#include "song/patch_names.h"
#include "song/text_lines.h"

// Shown in errors for pattern tokens; it has to be kept in step with the forms parse_item accepts.
const char* const song_item_forms =
    "a note (C4, C#4:100, Db4:90/2), off, off:KEY, cc1=V to cc7=V, cc1=A..B/ROWS, bend=V or program=NAME";

namespace {

// `text` may be just a part of the token, such as one end of a ramp, while errors quote the whole
// token. The integer test comes first because std::stoll throws on text that is no number.
uint8_t parse_byte_value(const TextLine& line, size_t token, const std::string& text, int high, const std::string& what) {
    const std::string range = what + " (0 to " + std::to_string(high) + ")";
    if (!is_integer(text)) line.fail("expected " + range + ", found '" + line.tokens[token] + "'");
    const long long v = std::stoll(text);
    if (v < 0 || v > high) line.fail("expected " + range + ", found '" + line.tokens[token] + "'");
    return static_cast<uint8_t>(v);
}

// `digit` must be '1' to '7'; the caller has checked it.
void parse_controller(const TextLine& line, size_t token, uint32_t tick, uint32_t row, bool in_pattern, char digit,
                      const std::string& value, std::vector<Item>& out) {
    const std::string& t = line.tokens[token];
    const uint8_t number = static_cast<uint8_t>(digit - '0');
    const size_t dots = value.find("..");
    if (dots == std::string::npos) {
        out.push_back({ItemKind::controller, tick, number, parse_byte_value(line, token, value, 127, "a controller value"),
                       0, line.number});
        return;
    }
    // Searched from the dots on, so that the text between them and the slash is the ramp's end
    // value.
    const size_t slash = value.find('/', dots);
    if (!in_pattern || slash == std::string::npos)
        line.fail("expected a ramp cc" + std::string(1, digit) + "=FROM..TO/ROWS in a pattern, found '" + t + "'");
    const uint8_t from = parse_byte_value(line, token, value.substr(0, dots), 127, "a controller value");
    const uint8_t to = parse_byte_value(line, token, value.substr(dots + 2, slash - dots - 2), 127, "a controller value");
    const std::string rows_text = value.substr(slash + 1);
    // At least two rows are needed because the step below divides by rows - 1.
    if (!is_integer(rows_text) || std::stoll(rows_text) < 2 || std::stoll(rows_text) > 65536)
        line.fail("expected the rows of the ramp (2 to 65536) after '/', found '" + t + "'");
    // One value per row over `rows` rows: FROM on the first, TO on the last.
    const int rows = static_cast<int>(std::stoll(rows_text));
    for (int i = 0; i < rows; ++i) {
        // cc1=0..127/5 gives 0, 31.75, 63.5, 95.25 and 127, stored as 0, 32, 64, 95 and 127 one
        // row apart. Working in double lets a ramp fall as well as rise.
        const double v = from + (static_cast<double>(to) - from) * i / (rows - 1);
        out.push_back({ItemKind::controller, tick + i * row, number, static_cast<uint8_t>(std::lround(v)), 0, line.number});
    }
}

// KEY[:VELOCITY][/LENGTH]; false when the token is no note name.
bool parse_note(const TextLine& line, size_t token, uint32_t tick, uint32_t row, uint8_t velocity, std::vector<Item>& out) {
    const std::string& t = line.tokens[token];
    const size_t colon = t.find(':'), slash = t.find('/');
    // A missing separator is npos, the largest value, so min picks whichever comes first or the
    // whole token. For "Db4:90/2" the key is "Db4", the velocity 90 and the length two rows.
    const int key = parse_note_name(t.substr(0, std::min(colon, slash)));
    if (key < 0) return false;
    uint8_t v = velocity;
    if (colon != std::string::npos) {
        const std::string vt = t.substr(colon + 1, slash == std::string::npos ? std::string::npos : slash - colon - 1);
        // Velocity 0 is refused because the tune's note lists use it for a note-off.
        if (!is_integer(vt) || std::stoll(vt) < 1 || std::stoll(vt) > 127)
            line.fail("expected a velocity (1 to 127) after ':', found '" + t + "'");
        v = static_cast<uint8_t>(std::stoll(vt));
    }
    // Stays 0 when the token gives no length.
    uint32_t length = 0;
    if (slash != std::string::npos) {
        const std::string lt = t.substr(slash + 1);
        if (!is_integer(lt) || std::stoll(lt) < 1 || std::stoll(lt) > 65536)
            line.fail("expected a length in rows (1 to 65536) after '/', found '" + t + "'");
        length = static_cast<uint32_t>(std::stoll(lt)) * row;
    }
    out.push_back({ItemKind::note, tick, static_cast<uint8_t>(key), v, length, line.number});
    return true;
}

}  // namespace

// A number selects a program that has a patch. A name is looked up among the song's own patches
// first and then in the library, so a song's patch hides a library patch of the same name. An
// all-digit value is never tried as a name.
uint8_t parse_program(ItemContext& context, const TextLine& line, size_t token, const std::string& value) {
    const PatchSet& set = context.patches;
    if (is_integer(value)) {
        const long long n = std::stoll(value);
        if (n >= 0 && n < static_cast<long long>(set.present.size()) && set.present[n]) return static_cast<uint8_t>(n);
    } else {
        for (size_t i = 0; i < set.names.size(); ++i)
            if (set.present[i] && set.names[i] == value) return static_cast<uint8_t>(i);
        std::string error;
        const int added = add_library_patch(context.patches, value, error, context.units);
        if (added >= 0) return static_cast<uint8_t>(added);
        // An unknown name goes on to the error with suggestions below; any other failure is
        // reported as it is. The test depends on the exact wording at the start of
        // add_library_patch's message.
        if (error.rfind("no patch named ", 0) != 0) line.fail(error);  // the library's patch is wrong
    }
    // Suggestions cover the library as well, since those names would have been accepted too.
    std::vector<std::string> names = context.patches.names;
    for (const NamedPatch& p : library_patches()) names.push_back(p.name);
    line.fail("expected a program name or number that has a patch, found '" + line.tokens[token] + "'" +
              did_you_mean(value, names) + "; driftwane-tune patches lists them");
}

// `velocity` is the default for notes without their own. Outside a pattern only controllers, bends
// and programs are accepted; notes, offs and ramps are errors there.
void parse_item(ItemContext& context, const TextLine& line, size_t token, uint32_t tick, uint8_t velocity,
                bool in_pattern, std::vector<Item>& out) {
    const std::string& t = line.tokens[token];
    const uint32_t row = context.row_ticks;
    auto bad = [&]() { line.expected(in_pattern ? song_item_forms : "cc1=V to cc7=V, bend=V or program=NAME", token); };
    // Both off forms are tested before the note form. Outside a pattern they fall through to the
    // general error at the end.
    if (t == "off" && in_pattern) {
        out.push_back({ItemKind::off_all, tick, 0, 0, 0, line.number});
        return;
    }
    if (t.rfind("off:", 0) == 0 && in_pattern) {
        const int key = parse_note_name(t.substr(4));
        if (key < 0) line.fail("expected a note name after 'off:' (such as off:C4), found '" + t + "'");
        out.push_back({ItemKind::off, tick, static_cast<uint8_t>(key), 0, 0, line.number});
        return;
    }
    const size_t eq = t.find('=');
    if (eq != std::string::npos) {
        const std::string name = t.substr(0, eq), value = t.substr(eq + 1);
        if (name.size() == 3 && name.rfind("cc", 0) == 0 && name[2] >= '1' && name[2] <= '7') {
            parse_controller(line, token, tick, row, in_pattern, name[2], value, out);
            return;
        }
        if (name == "bend") {
            const std::string what = "a pitch bend (0 to 16383, 8192 is centre)";
            if (!is_integer(value) || std::stoll(value) < 0 || std::stoll(value) > 16383)
                line.fail("expected " + what + ", found '" + t + "'");
            const uint32_t v = static_cast<uint32_t>(std::stoll(value));
            // The 14-bit bend is split into its low and high seven bits: the centre 8192 becomes 0
            // and 64, and 16383 becomes 127 and 127.
            out.push_back({ItemKind::bend, tick, static_cast<uint8_t>(v & 127), static_cast<uint8_t>(v >> 7), 0, line.number});
            return;
        }
        if (name == "program") {
            out.push_back({ItemKind::program, tick, parse_program(context, line, token, value), 0, 0, line.number});
            return;
        }
        bad();
    }
    if (!in_pattern || !parse_note(line, token, tick, row, velocity, out)) bad();
}
