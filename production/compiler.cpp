/*
 * Turns the text of a production into a Production and a list of errors. compile_production cuts
 * the text into lines and reads the top-level statements; a scene or schedule statement takes over
 * the same reading position until its 'end'. Scene names are only noted while reading and become
 * indices afterwards, so a schedule may name a scene defined further down. Reading goes on after
 * an error until 20 are stored, and success means that none was.
 */
#include "production/compiler.h"

#include <algorithm>

#include "production/line_tokens.h"

namespace {

constexpr size_t max_errors = 20;
constexpr size_t max_text_bytes = 65536;
constexpr int max_screen_bars = 10000;
constexpr int max_production_bars = 100000;

bool blank_or_comment(std::string_view line) {
    for (char ch : line) {
        if (ch == ' ' || ch == '\t' || ch == '\r') continue;
        return ch == '#';
    }
    return true;
}

size_t first_non_blank(std::string_view line) {
    size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    return i;
}

}  // namespace

std::string format_error(const ProductionError& error) {
    if (error.line <= 0) return error.file + ": " + error.message;
    return error.file + ":" + std::to_string(error.line) + ": " + error.message;
}

std::string list_names(const char* const* names, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) {
        if (i > 0) s += ", ";
        s += names[i];
    }
    return s;
}

// Errors past the twentieth are dropped, but the result is still false, so a caller can report and
// leave in one return statement.
bool Compiler::fail(int line, const std::string& message) {
    if (errors.size() < max_errors) errors.push_back({file, line, message});
    return false;
}

bool Compiler::full() const { return errors.size() >= max_errors; }

bool Compiler::read_line(int* line) {
    while (next < lines.size()) {
        const size_t index = next++;
        const std::string_view text = lines[index];
        if (blank_or_comment(text)) continue;
        *line = static_cast<int>(index) + 1;
        if (!split_line(text, words)) {
            fail(*line, "a string is not closed (a '\"' is missing)");
            continue;
        }
        if (words.empty()) continue;
        return true;
    }
    return false;
}

// The lines '|AB' and '|C' are stored as \rAB\rC@. The first line without a '|', even a blank one
// or a comment, ends the block and stays unread for read_line.
bool Compiler::read_text_block(int line, int* text_index) {
    std::string text;
    int count = 0;
    while (next < lines.size()) {
        std::string_view raw = lines[next];
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        const size_t at = first_non_blank(raw);
        if (at >= raw.size() || raw[at] != '|') break;
        text += '\r';
        text.append(raw.substr(at + 1));
        ++next;
        ++count;
        if (text.size() > max_text_bytes) return fail(line, "the text is longer than 65536 bytes");
    }
    if (count == 0) return fail(line, "the text has no lines: write each line after a '|' on the lines below");
    for (char& ch : text)
        if (ch == '\0' || ch == '\n') ch = ' ';
    text += '@';
    out.texts.push_back(std::move(text));
    *text_index = static_cast<int>(out.texts.size()) - 1;
    return true;
}

// Paths are compared as written, so two spellings of one file make two entries. A shader used
// again keeps the line of its first use.
int Compiler::shader_index(const std::string& path, int line) {
    for (size_t i = 0; i < out.shaders.size(); ++i)
        if (out.shaders[i].path == path) return static_cast<int>(i);
    UserShader shader;
    shader.path = path;
    shader.file = beside_file(file, path);
    shader.line = line;
    out.shaders.push_back(std::move(shader));
    return static_cast<int>(out.shaders.size()) - 1;
}

// Going from 10 line breaks to 14 gives 4; a text that lost lines gives 0, not a negative count.
int added_line_count(const std::string& original, const std::string& converted) {
    const auto lines = [](const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); };
    const int added = lines(converted) - lines(original);
    return added > 0 ? added : 0;
}

// A path that starts with '/' or has ':' as its second character (a drive letter) is returned
// unchanged. Any other goes into the production's folder: 'shows/a.txt' and 'glow.txt' give
// 'shows/glow.txt'. When the production file has no folder in its name, the path also stays as it
// is.
std::string beside_file(const std::string& production_file, const std::string& path) {
    if (path.empty() || path[0] == '/' || (path.size() > 1 && path[1] == ':')) return path;
    const size_t slash = production_file.find_last_of("/\\");
    return slash == std::string::npos ? path : production_file.substr(0, slash + 1) + path;
}

namespace {

// Gives -1 when no scene has the name. compile_scene refuses duplicates, so the first match is the
// only one.
int find_scene(const Production& p, const std::string& name) {
    for (size_t i = 0; i < p.scenes.size(); ++i)
        if (p.scenes[i].name == name) return static_cast<int>(i);
    return -1;
}

std::string scene_names(const Production& p) {
    std::string s;
    for (const Scene& scene : p.scenes) s += (s.empty() ? "" : ", ") + scene.name;
    return s.empty() ? "(no scene is defined)" : s;
}

bool valid_name(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    for (char ch : name)
        if (!((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_'))
            return false;
    return true;
}

// The scene is added before its statements are read, so they fill the stored one in place and its
// name stays taken even if the body has errors. `at` follows the statements while `line` stays on
// the opening line, where a missing 'end' is reported.
bool compile_scene(Compiler& c, int line) {
    if (c.words.size() != 2 || !valid_name(c.words[1]))
        return c.fail(line, "write a scene as 'scene NAME' (letters, digits and '_')");
    if (find_scene(c.out, c.words[1]) >= 0) return c.fail(line, "scene '" + c.words[1] + "' is defined twice");
    if (c.out.scenes.size() >= 1000) return c.fail(line, "more than 1000 scenes");
    Scene scene;
    scene.name = c.words[1];
    scene.line = line;
    const size_t index = c.out.scenes.size();
    c.out.scenes.push_back(std::move(scene));
    int at = line;
    while (c.read_line(&at)) {
        if (c.words[0] == "end" && c.words.size() == 1) return true;
        if (c.words[0] == "scene" || c.words[0] == "schedule") {
            c.next -= 1;  // let the top level read it
            return c.fail(line, "scene '" + c.out.scenes[index].name + "' has no 'end'");
        }
        compile_scene_statement(c, at, c.out.scenes[index]);
        if (c.full()) return false;
    }
    return c.fail(line, "scene '" + c.out.scenes[index].name + "' has no 'end'");
}

// Takes one screen per line, as 'intro 8 bars' or just 'intro 8'. A malformed screen is reported
// and skipped so that the ones after it are checked too; going over a total limit ends the reading
// at once.
bool compile_schedule(Compiler& c, int line) {
    if (c.words.size() != 1) return c.fail(line, "'schedule' stands alone on its line; its screens follow");
    if (!c.out.schedule.empty()) return c.fail(line, "the schedule is written twice");
    int at = line;
    long total = 0;
    while (c.read_line(&at)) {
        const std::vector<std::string>& w = c.words;
        // Only a lone 'end' closes the schedule: 'end 4 bars' is a screen of a scene named end.
        if (w[0] == "end" && w.size() == 1) {
            if (c.out.schedule.empty()) return c.fail(line, "the schedule has no screens");
            if (total == 0) return c.fail(line, "the schedule's screens are 0 bars long together; give one a length");
            return true;
        }
        int bars = 0;
        if (w.size() < 2 || w.size() > 3 || (w.size() == 3 && w[2] != "bars") || !parse_int(w[1], &bars)) {
            c.fail(at, "write a screen of the schedule as 'SCENE BARS bars'");
            continue;
        }
        // A single screen may be 0 bars long; only a schedule whose total is 0 is refused, at its
        // 'end'.
        if (bars < 0 || bars > max_screen_bars) {
            c.fail(at, "a screen is 0 to 10000 bars long, not " + w[1]);
            continue;
        }
        total += bars;
        if (total > max_production_bars) return c.fail(at, "the schedule is longer than 100000 bars");
        if (c.out.schedule.size() >= 10000) return c.fail(at, "more than 10000 screens");
        // The size before the push_back is the index of the entry added next. That entry's scene 0
        // is a placeholder until resolve_names sets it.
        c.pending.push_back({w[0], at, -1, static_cast<int>(c.out.schedule.size())});
        c.out.schedule.push_back({0, bars, at});
    }
    return c.fail(line, "the schedule has no 'end'");
}

// The pending names hold indices, not pointers, because the vectors may move their contents while
// they grow.
void resolve_names(Compiler& c) {
    for (const PendingName& n : c.pending) {
        const int scene = find_scene(c.out, n.name);
        if (scene < 0) {
            c.fail(n.line, "no scene is named '" + n.name + "'; the scenes are " + scene_names(c.out));
            continue;
        }
        if (n.scene < 0)
            c.out.schedule[static_cast<size_t>(n.event)].scene = scene;
        else
            c.out.scenes[static_cast<size_t>(n.scene)].events[static_cast<size_t>(n.event)].scene = scene;
    }
}

}  // namespace

bool compile_production(std::string_view text, const std::string& file, Production& out,
                        std::vector<ProductionError>& errors) {
    errors.clear();
    out = Production{};
    out.file = file;
    Compiler c{file, out, errors, {}, 0, {}, {}};
    size_t start = 0;
    // With '<=' a text that ends in a line break gives one more, empty line: 'a\nb\n' becomes
    // three. The lines are views into `text`, which must stay alive while they are read.
    while (start <= text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            c.lines.push_back(text.substr(start));
            break;
        }
        c.lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    bool has_title = false;
    int line = 0;
    while (!c.full() && c.read_line(&line)) {
        const std::vector<std::string>& w = c.words;
        if (w[0] == "scene") {
            compile_scene(c, line);
        } else if (w[0] == "schedule") {
            compile_schedule(c, line);
        } else if (w[0] == "title" || w[0] == "tune") {
            if (w.size() != 3 || w[1] != "=") {
                c.fail(line, "write '" + w[0] + " = \"...\"'");
            } else if (w[0] == "title") {
                if (!is_quoted(w[2])) c.fail(line, "the title is a quoted string");
                out.title = unquoted(w[2]);
                has_title = true;
            } else if (w[2] == "built_in") {
                out.tune.clear();
                out.tune_line = line;
            } else if (is_quoted(w[2]) && w[2].size() > 1) {
                out.tune = unquoted(w[2]);
                out.tune_line = line;
            } else {
                c.fail(line, "the tune is built_in or a quoted file name (a song text or a tune image)");
            }
        } else {
            c.fail(line, "unknown statement '" + w[0] + "'; allowed here: title, tune, scene, schedule");
        }
    }
    // Names are resolved only after a reading without errors; otherwise a scene refused for its
    // own mistake could be reported again as unknown wherever it is used.
    if (errors.empty()) {
        resolve_names(c);
        int last = static_cast<int>(c.lines.size());
        if (last > 1 && c.lines.back().empty()) last -= 1;
        if (out.scenes.empty()) c.fail(last, "the production has no scene");
        if (out.schedule.empty()) c.fail(last, "the production has no schedule");
        if (!has_title) out.title = "driftwane";
    }
    return errors.empty();
}
