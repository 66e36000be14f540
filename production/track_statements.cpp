// Sync tracks in the production text: a scene's field, one component of a colour or vector field,
// or a uniform of the scene's shaders bound to a named track; where the track files lie and how
// many rows a beat has.
#include <cstdio>

#include "production/compiler.h"
#include "production/fields.h"
#include "production/line_tokens.h"
#include "sync/track_file.h"

namespace {

// Names a scene may not bind to a track. A uniform that the production starts to set itself
// belongs in this list too.
const char* const builtin_uniforms[] = {"time",  "screen_time", "resolution", "scene",      "flash",
                                        "fade",  "sync1",       "sync2",      "beat",       "music_bar",
                                        "music_beat", "music_tick", "music_bars"};

// The track's name: a word or a quoted string that makes a valid track name.
bool read_track_name(Compiler& c, int line, const std::string& word, std::string* out) {
    *out = is_quoted(word) ? unquoted(word) : word;
    // Quotes let a track name hold blanks or '='. The check sees the name without its quote.
    if (!sync_track_name_valid(*out))
        return c.fail(line, "'" + *out + "' is not a track name (1 to 127 bytes; a '/' may not make an empty, '.' or '..' part)");
    return true;
}

// Only for colour and vec3 fields, as any kind but colour is read as a vector. The result is 0 to
// 2 in the order of the components: 'y' of a vector is 1, 'g' of a vector is -1.
int component_index(FieldKind kind, const std::string& part) {
    static const char* const colour_parts[] = {"r", "g", "b"};
    static const char* const vector_parts[] = {"x", "y", "z"};
    const char* const* parts = kind == FieldKind::colour ? colour_parts : vector_parts;
    for (int i = 0; i < 3; ++i)
        if (part == parts[i]) return i;
    return -1;
}

// The line is kept with the drive because attach_tracked_uniforms may report an error on it later.
bool add_drive(Compiler& c, int line, Scene& scene, TrackDrive drive) {
    if (scene.tracks.size() >= 256) return c.fail(line, "more than 256 tracks in one scene");
    drive.line = line;
    scene.tracks.push_back(std::move(drive));
    return true;
}

}  // namespace

// Decides by the shape of the line, not by whether its names exist. A line that starts with
// 'uniform' counts at any length, so that compile_track_statement can show the right form; 'X =
// track' without a track name does not count.
bool is_track_statement(const std::vector<std::string>& w) {
    return (w.size() == 4 && w[1] == "=" && w[2] == "track") ||
           (!w.empty() && w[0] == "uniform");
}

// Binds a uniform, a whole number field, or one component of a colour or vector: 'FIELD.g = track
// T' gives component 1. Call it only on a line that is_track_statement accepted, since the field
// form reads w[3] without a size check.
bool compile_track_statement(Compiler& c, int line, Scene& scene) {
    const std::vector<std::string>& w = c.words;
    TrackDrive drive;
    if (w[0] == "uniform") {
        if (w.size() != 5 || w[2] != "=" || w[3] != "track")
            return c.fail(line, "write 'uniform NAME = track TRACK'");
        for (const char* taken : builtin_uniforms)
            if (w[1] == taken) return c.fail(line, "uniform " + w[1] + " is set by the production itself");
        drive.target = TrackDrive::Target::uniform;
        drive.uniform = w[1];
        if (!read_track_name(c, line, w[4], &drive.track)) return false;
        return add_drive(c, line, scene, std::move(drive));
    }
    const std::string& name = w[0];
    const size_t dot = name.find('.');
    // Without a dot, substr(0, npos) is the whole name.
    const FieldInfo* f = find_field(name.substr(0, dot));
    if (f == nullptr) return c.fail(line, "no field is named '" + name.substr(0, dot) + "'");
    if (!read_track_name(c, line, w[3], &drive.track)) return false;
    if (f->kind == FieldKind::number && dot == std::string::npos) {
        // drive.target stays as TrackDrive initialises it; the other forms set it.
        drive.number = f->number;
        return add_drive(c, line, scene, std::move(drive));
    }
    if ((f->kind == FieldKind::colour || f->kind == FieldKind::vec3) && dot != std::string::npos) {
        drive.component = component_index(f->kind, name.substr(dot + 1));
        if (drive.component < 0)
            return c.fail(line, std::string(f->name) + (f->kind == FieldKind::colour ? " has r, g and b" : " has x, y and z"));
        drive.target = f->kind == FieldKind::colour ? TrackDrive::Target::colour : TrackDrive::Target::vec3;
        // Both pointers are copied; target tells which of them the component belongs to.
        drive.colour = f->colour;
        drive.vec3 = f->vec3;
        return add_drive(c, line, scene, std::move(drive));
    }
    if (f->kind == FieldKind::colour || f->kind == FieldKind::vec3)
        return c.fail(line, "a track drives one component: write " + name + (f->kind == FieldKind::colour ? ".r" : ".x") +
                                " = track " + w[3]);
    return c.fail(line, std::string(f->name) + " is not a number a track can drive");
}

// Any name but 'tracks' is read as rows_per_beat, so the caller may pass only these two.
bool compile_sync_setting(Compiler& c, int line) {
    const std::vector<std::string>& w = c.words;
    if (w.size() != 3 || w[1] != "=") return c.fail(line, "write '" + w[0] + " = VALUE'");
    if (w[0] == "tracks") {
        if (!is_quoted(w[2]) || w[2].size() < 2) return c.fail(line, "tracks is a quoted folder name");
        c.out.tracks_folder = unquoted(w[2]);
        return true;
    }
    float rows = 0.0f;
    if (!parse_float(w[2], &rows) || rows < 1.0f || rows > 64.0f)
        return c.fail(line, "rows_per_beat is 1 to 64, not " + w[2]);
    // A fraction such as 2.5 is allowed. Event positions are computed with the plain
    // rows_per_beat, which this setting does not change.
    c.out.rows_per_beat = rows;
    return true;
}

// Has to run after the scenes are read, since a scene may name its shader below the line that
// binds the uniform. A shader gets a name once, even when several scenes or both of a scene's
// shader slots share it.
void attach_tracked_uniforms(Compiler& c) {
    for (Scene& scene : c.out.scenes)
        for (const TrackDrive& drive : scene.tracks) {
            if (drive.target != TrackDrive::Target::uniform) continue;
            bool attached = false;
            for (int index : {scene.background_shader, scene.pass_shader}) {
                if (index < 0 || static_cast<size_t>(index) >= c.out.shaders.size()) continue;
                std::vector<UserShader::TrackedUniform>& tracked = c.out.shaders[static_cast<size_t>(index)].tracked;
                bool known = false;
                for (const UserShader::TrackedUniform& t : tracked) known |= t.name == drive.uniform;
                if (!known) tracked.push_back({drive.uniform, -1, 0.0f});
                attached = true;
            }
            // One of the two shaders is enough; the error is for a scene that has neither.
            if (!attached)
                c.fail(drive.line, "uniform " + drive.uniform + ": scene " + scene.name + " draws no shader of its own");
        }
}
