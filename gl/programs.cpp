/*
 * Holds the global program pointers and uniform locations, and one table that ties each pair to a
 * fragment shader id and the uniform names to look up. The rows store the addresses of the
 * globals, so code that walks the table can fill, search or reset them without naming a single
 * program. uniform_slot turns a name from a row into the matching location field. The pointers are
 * null and the locations -1 before the programs are built and again after clear_program_globals.
 */
#include "gl/programs.h"

#include <cstddef>
#include <cstring>

// These pointers only borrow: the registry deletes the programs, so nothing may be deleted through
// them.
ShaderProgram* copy_program = nullptr;
ShaderProgram* blur_h_program = nullptr;
ShaderProgram* blur_v_program = nullptr;
ShaderProgram* soft_blur_program = nullptr;
ShaderProgram* glow_program = nullptr;
ShaderProgram* radial_blur_program = nullptr;
ShaderProgram* raster_bars_program = nullptr;
ShaderProgram* mirror_program = nullptr;
ShaderProgram* bg_structure_program = nullptr;
ShaderProgram* bg_mountains_program = nullptr;
ShaderProgram* bg_tunnel_program = nullptr;
ShaderProgram* bg_tube_program = nullptr;
ShaderProgram* bg_sponge_program = nullptr;
ShaderProgram* bg_grid_program = nullptr;
ShaderProgram* bg_cells_program = nullptr;
ShaderProgram* bg_dots_program = nullptr;
ShaderProgram* bg_pores_program = nullptr;
ShaderProgram* bg_towers_program = nullptr;
ShaderProgram* display_program = nullptr;

// Each program has its own set because GL assigns locations per linked program; the location of
// "time" in one means nothing in another.
ProgramUniforms copy_uniforms;
ProgramUniforms blur_h_uniforms;
ProgramUniforms blur_v_uniforms;
ProgramUniforms soft_blur_uniforms;
ProgramUniforms glow_uniforms;
ProgramUniforms radial_blur_uniforms;
ProgramUniforms raster_bars_uniforms;
ProgramUniforms mirror_uniforms;
ProgramUniforms bg_structure_uniforms;
ProgramUniforms bg_mountains_uniforms;
ProgramUniforms bg_tunnel_uniforms;
ProgramUniforms bg_tube_uniforms;
ProgramUniforms bg_sponge_uniforms;
ProgramUniforms bg_grid_uniforms;
ProgramUniforms bg_cells_uniforms;
ProgramUniforms bg_dots_uniforms;
ProgramUniforms bg_pores_uniforms;
ProgramUniforms bg_towers_uniforms;
ProgramUniforms display_uniforms;

// Shared runs of names for the rows below. A row of BG_NAMES plus "value" expands to "resolution",
// "time", "value": three names, with the other eight of the eleven pointers left null.
#define POST_NAMES "texture", "screen_w", "screen_h", "time"
#define BG_NAMES "resolution", "time"

// What a row leaves out is filled in by the language: unused name pointers become null, which ends
// the list, and a missing last value makes two_pixels false. The longest row, display_program, has
// ten names, so its eleventh pointer is still null; an eleventh name would compile but leave no
// end mark. The pointer and the uniforms in a row must belong to the same program, which the
// compiler cannot check.
const ProgramEntry program_table[program_count] = {
    {"copy_program", &copy_program, &copy_uniforms, 332, {"texture"}},
    {"blur_h_program", &blur_h_program, &blur_h_uniforms, 317, {POST_NAMES, "value"}},
    {"blur_v_program", &blur_v_program, &blur_v_uniforms, 318, {POST_NAMES, "value"}},
    {"soft_blur_program", &soft_blur_program, &soft_blur_uniforms, 319, {POST_NAMES, "value"}},
    {"glow_program", &glow_program, &glow_uniforms, 341,
     {"texture", "texture_prv", "screen_w", "screen_h", "time", "step", "value", "value1", "value2"}},
    {"radial_blur_program", &radial_blur_program, &radial_blur_uniforms, 359,
     {POST_NAMES, "value1", "value2", "color"}},
    {"raster_bars_program", &raster_bars_program, &raster_bars_uniforms, 349,
     {POST_NAMES, "number", "alpha", "speed", "limit"}},
    {"mirror_program", &mirror_program, &mirror_uniforms, 350, {POST_NAMES, "value"}},
    {"bg_structure_program", &bg_structure_program, &bg_structure_uniforms, 354, {BG_NAMES, "value"}, true},
    {"bg_mountains_program", &bg_mountains_program, &bg_mountains_uniforms, 355, {BG_NAMES, "value"}},
    {"bg_tunnel_program", &bg_tunnel_program, &bg_tunnel_uniforms, 356, {BG_NAMES, "value"}, true},
    {"bg_tube_program", &bg_tube_program, &bg_tube_uniforms, 376, {BG_NAMES, "value"}, true},
    {"bg_sponge_program", &bg_sponge_program, &bg_sponge_uniforms, 368, {BG_NAMES, "type", "value", "sync"}, true},
    {"bg_grid_program", &bg_grid_program, &bg_grid_uniforms, 361, {BG_NAMES, "value"}, true},
    {"bg_cells_program", &bg_cells_program, &bg_cells_uniforms, 375, {BG_NAMES, "value"}, true},
    {"bg_dots_program", &bg_dots_program, &bg_dots_uniforms, 363, {BG_NAMES, "value"}, true},
    {"bg_pores_program", &bg_pores_program, &bg_pores_uniforms, 364, {BG_NAMES, "value"}},
    {"bg_towers_program", &bg_towers_program, &bg_towers_uniforms, 357, {BG_NAMES, "value1", "value2"}, true},
    {"display_program", &display_program, &display_uniforms, 320,
     {"texture", "texture_2d", "screen_w", "screen_h", "time", "flash", "value", "deform", "scanline", "sync"}},
};

#undef POST_NAMES
#undef BG_NAMES

int* uniform_slot(ProgramUniforms& u, const char* name) {
    struct Slot {
        const char* name;
        // A pointer to member names a field without an object, so one static table serves
        // whichever ProgramUniforms is passed in.
        int ProgramUniforms::*field;
    };
    // Every name used in program_table has a row here. A new uniform needs three edits: a field in
    // ProgramUniforms, a row here and the name in its program's row. Without the row here the
    // lookup gives null, which a caller must test before writing through it.
    static const Slot slots[] = {
        {"texture", &ProgramUniforms::texture},   {"texture_prv", &ProgramUniforms::texture_prv},
        {"texture_2d", &ProgramUniforms::texture_2d}, {"resolution", &ProgramUniforms::resolution},
        {"screen_w", &ProgramUniforms::screen_w}, {"screen_h", &ProgramUniforms::screen_h},
        {"time", &ProgramUniforms::time},         {"step", &ProgramUniforms::step},
        {"value", &ProgramUniforms::value},       {"value1", &ProgramUniforms::value1},
        {"value2", &ProgramUniforms::value2},     {"color", &ProgramUniforms::color},
        {"number", &ProgramUniforms::number},     {"alpha", &ProgramUniforms::alpha},
        {"speed", &ProgramUniforms::speed},       {"limit", &ProgramUniforms::limit},
        {"type", &ProgramUniforms::type},         {"sync", &ProgramUniforms::sync},
        {"flash", &ProgramUniforms::flash},       {"deform", &ProgramUniforms::deform},
        {"scanline", &ProgramUniforms::scanline},
    };
    // Whole strings are compared, so "value" does not match "value1". The result points into u and
    // is valid only as long as u is.
    for (const Slot& slot : slots)
        if (std::strcmp(slot.name, name) == 0) return &(u.*slot.field);
    return nullptr;
}

bool writes_two_pixels(const ShaderProgram* program) {
    // Rows are matched on the current value of each global, so a program counts only once its
    // global has been set. The null test matters while the table is partly filled: with just the
    // first eight programs built, null would match the bg_structure_program row and return true.
    for (const ProgramEntry& entry : program_table)
        if (program != nullptr && *entry.program == program) return entry.two_pixels;
    return false;
}

// Overwrites the pointers without deleting anything, so it belongs after the registry's release;
// run earlier, it would merely lose the names of live programs. Assigning a fresh ProgramUniforms
// restores the -1 defaults, and GL ignores a glUniform call at location -1.
void clear_program_globals() {
    for (const ProgramEntry& entry : program_table) {
        *entry.program = nullptr;
        *entry.uniforms = ProgramUniforms{};
    }
}
