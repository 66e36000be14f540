/*
 * Compiles the fragment shaders a production names against one built-in vertex shader and turns
 * the driver's logs into errors with a file and line. build_user_shaders takes the shaders one by
 * one: a success gets a new program and fresh uniform locations, while a failure appends errors
 * and tries to move the old program over from the previous production. Programs are registered in
 * the shared `resources`, and a non-null UserShader::program marks the production that must
 * release it. release_user_shaders gives back what a production still holds.
 */
#include "production/user_shaders.h"

#include <cctype>
#include <fstream>
#include <sstream>

#include "gl/gl_entry_points.h"
#include "gl/gl_resources.h"
#include "gl/programs.h"
#include "gl/shader_program.h"

namespace {

// Name i has its location stored in slot i of UserShader::envelopes, so moving a name here moves
// its slot too.
const char* const envelope_uniforms[envelope_count] = {"flash", "fade", "sync1", "sync2", "beat"};

// Reads the digits at s[i..] into *n; false when there are none.
bool digits(const std::string& s, size_t& i, int* n) {
    const size_t start = i;
    // The loop stops once v reaches 100,000,000, so the largest result is 999,999,999 and fits an
    // int. A further digit stays unread at s[i].
    long v = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && v < 100000000) v = v * 10 + (s[i++] - '0');
    *n = static_cast<int>(v);
    return i > start;
}

// "0:12(5): error: m", "0(12) : error C0000: m", "ERROR: 0:12: m".
bool parse_log_line(const std::string& text, int* line, std::string* message) {
    std::string s = text;
    // Cuts through the first space, so "ERROR: 0:12: m" goes on as "0:12: m" and every form then
    // starts with a number.
    if (s.rfind("ERROR: ", 0) == 0 || s.rfind("WARNING: ", 0) == 0) s = s.substr(s.find(' ') + 1);
    size_t i = 0;
    int source = 0, n = 0;
    // The first number is the source string's index, read only to get past it. A line that does
    // not start with one is refused, and shader_log_errors then keeps its whole text.
    if (!digits(s, i, &source) || i >= s.size()) return false;
    if (s[i] == ':') {
        ++i;
        if (!digits(s, i, &n)) return false;
        if (i < s.size() && s[i] == '(') {
            while (i < s.size() && s[i] != ')') ++i;
            ++i;
        }
    } else if (s[i] == '(') {
        ++i;
        if (!digits(s, i, &n) || i >= s.size() || s[i] != ')') return false;
        ++i;
    } else {
        return false;
    }
    while (i < s.size() && (s[i] == ' ' || s[i] == ':')) ++i;
    *line = n;
    *message = s.substr(i);
    return true;
}

std::string info_log(GLuint object, bool program) {
    const GlEntryPoints& e = gl_entry_points;
    GLint length = 0;
    if (program) e.get_program_iv(object, GL_INFO_LOG_LENGTH, &length);
    else e.get_shader_iv(object, GL_INFO_LOG_LENGTH, &length);
    // GL counts the terminating NUL in this length, so 1 means an empty log.
    if (length <= 1) return {};
    std::string log(static_cast<size_t>(length), '\0');
    GLsizei written = 0;
    if (program) e.get_program_info_log(object, length, &written, log.data());
    else e.get_shader_info_log(object, length, &written, log.data());
    // `written` leaves out the NUL: a length of 13 gives 12 characters here.
    log.resize(static_cast<size_t>(written));
    return log;
}

// Needs u.program set and linked. Locations hold for one program only, so they are looked up again
// after each successful build.
void look_up_uniforms(UserShader& u) {
    const ShaderProgram& p = *u.program;
    u.time = p.uniform_location("time");
    u.screen_time = p.uniform_location("screen_time");
    u.resolution = p.uniform_location("resolution");
    u.scene = p.uniform_location("scene");
    for (int i = 0; i < envelope_count; ++i) u.envelopes[i] = p.uniform_location(envelope_uniforms[i]);
    u.music_bar = p.uniform_location("music_bar");
    u.music_beat = p.uniform_location("music_beat");
    u.music_tick = p.uniform_location("music_tick");
    u.music_bars = p.uniform_location("music_bars");
}

// Takes over the program (and its locations) that `previous` built from the same file; previous no
// longer owns it. Leaves u without a program when there is none.
void take_previous(Production* previous, UserShader& u) {
    u.program = nullptr;
    if (previous == nullptr) return;
    for (UserShader& old : previous->shaders)
        if (old.file == u.file && old.program != nullptr) {
            const std::string path = u.path;
            const int line = u.line;
            // Copies the whole entry so that the uniform locations come with their program. The
            // path and line are put back because they describe where the new production text names
            // the shader.
            u = old;
            u.path = path;
            u.line = line;
            // Leaves the program with one holder. If the new production lists the same file twice
            // and both fail, the second finds this entry empty and searches on.
            old.program = nullptr;
            return;
        }
}

}  // namespace

void shader_log_errors(const std::string& file, const std::string& log, std::vector<ProductionError>& errors,
                       int added_lines) {
    std::istringstream in(log);
    std::string text;
    while (std::getline(in, text)) {
        while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
        if (text.empty()) continue;
        int line = 0;
        std::string message;
        if (parse_log_line(text, &line, &message)) errors.push_back({file, line > added_lines ? line - added_lines : line, message});
        else errors.push_back({file, 0, text});
    }
}

bool build_user_shaders(Production& production, Production* previous, std::vector<ProductionError>& errors,
                        ShaderTextLookup embedded) {
    bool all = true;
    const char* vertex = builtin_shader_source(vertex_shader_id);
    for (UserShader& u : production.shaders) {
        int added_lines = 0;
        const char* built_in = embedded != nullptr ? embedded(u.path, &added_lines) : nullptr;
        std::ifstream in;
        if (built_in == nullptr) in.open(u.file, std::ios::binary);
        std::stringstream text;
        if (built_in != nullptr) text << built_in;
        else if (in) text << in.rdbuf();
        if (built_in == nullptr && !in) {
            // There is no shader text to point into, so the error names the production file and
            // the line that asks for the shader.
            errors.push_back({production.file, u.line, "cannot read the shader " + u.file});
            take_previous(previous, u);
            all = false;
            continue;
        }
        ShaderProgram* program = new ShaderProgram();
        const std::string fragment = text.str();
        program->build(vertex, fragment.c_str());
        resources.add_program(program);
        if (!program->vertex_compiled || !program->fragment_compiled || !program->linked) {
            const size_t before = errors.size();
            if (!program->fragment_compiled)
                shader_log_errors(u.file, info_log(program->fragment_shader, false), errors, added_lines);
            else if (!program->linked)
                shader_log_errors(u.file, info_log(program->program, true), errors, added_lines);
            // An empty log adds nothing above; this makes sure that a failed build leaves at least
            // one error.
            if (errors.size() == before) errors.push_back({u.file, 0, "the shader does not build"});
            // Comes after the logs are read, since info_log queries the shader and program objects
            // this one holds.
            resources.remove_program(program);
            take_previous(previous, u);
            all = false;
            continue;
        }
        // On success nothing is taken from `previous`: its program for the same file stays there
        // until that production is released.
        u.program = program;
        look_up_uniforms(u);
    }
    return all;
}

void release_user_shaders(Production& production) {
    for (UserShader& u : production.shaders) {
        if (u.program != nullptr) resources.remove_program(u.program);
        // Cleared so that a second release does nothing.
        u.program = nullptr;
    }
}
