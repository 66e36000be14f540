// The nineteen shader programs of the production and their cached uniform locations, built by
// start-up (init_demo) and owned by the `resources` registry. Null / -1 until then.
#pragma once

#include "gl/shader_program.h"

// Locations of every uniform name any program looks up; a program's names that its shader does not
// use, and names it never looks up, stay -1, so setting them does nothing.
struct ProgramUniforms {
    int texture = -1;
    int texture_prv = -1;
    int texture_2d = -1;
    int resolution = -1;
    int screen_w = -1;
    int screen_h = -1;
    int time = -1;
    int step = -1;
    int value = -1;
    int value1 = -1;
    int value2 = -1;
    int color = -1;
    int number = -1;
    int alpha = -1;
    int speed = -1;
    int limit = -1;
    int type = -1;
    int sync = -1;
    int flash = -1;
    int deform = -1;
    int scanline = -1;
};

// In creation order.
extern ShaderProgram* copy_program;
extern ShaderProgram* blur_h_program;
extern ShaderProgram* blur_v_program;
extern ShaderProgram* soft_blur_program;
extern ShaderProgram* glow_program;
extern ShaderProgram* radial_blur_program;
extern ShaderProgram* raster_bars_program;
extern ShaderProgram* mirror_program;
extern ShaderProgram* bg_structure_program;
extern ShaderProgram* bg_mountains_program;
extern ShaderProgram* bg_tunnel_program;
extern ShaderProgram* bg_tube_program;
extern ShaderProgram* bg_sponge_program;
extern ShaderProgram* bg_grid_program;
extern ShaderProgram* bg_cells_program;
extern ShaderProgram* bg_dots_program;
extern ShaderProgram* bg_pores_program;
extern ShaderProgram* bg_towers_program;
extern ShaderProgram* display_program;

extern ProgramUniforms copy_uniforms;
extern ProgramUniforms blur_h_uniforms;
extern ProgramUniforms blur_v_uniforms;
extern ProgramUniforms soft_blur_uniforms;
extern ProgramUniforms glow_uniforms;
extern ProgramUniforms radial_blur_uniforms;
extern ProgramUniforms raster_bars_uniforms;
extern ProgramUniforms mirror_uniforms;
extern ProgramUniforms bg_structure_uniforms;
extern ProgramUniforms bg_mountains_uniforms;
extern ProgramUniforms bg_tunnel_uniforms;
extern ProgramUniforms bg_tube_uniforms;
extern ProgramUniforms bg_sponge_uniforms;
extern ProgramUniforms bg_grid_uniforms;
extern ProgramUniforms bg_cells_uniforms;
extern ProgramUniforms bg_dots_uniforms;
extern ProgramUniforms bg_pores_uniforms;
extern ProgramUniforms bg_towers_uniforms;
extern ProgramUniforms display_uniforms;

constexpr int vertex_shader_id = 316;  // the one vertex shader every program uses

// One row of the program table: where the program and its locations go, its fragment shader id and
// the uniform names looked up, in order (null-terminated).
struct ProgramEntry {
    const char* name;
    ShaderProgram** program;
    ProgramUniforms* uniforms;
    int fragment_id;
    const char* uniform_names[11];
    // A background whose fragment also marches the pixel half the target's width to its right and
    // writes it to its second colour output (gl_FragData[1]); its own pixel goes to the first.
    bool two_pixels = false;
};
constexpr int program_count = 19;
extern const ProgramEntry program_table[program_count];

// The location field of `uniforms` for a looked-up name; null for a name no program uses.
int* uniform_slot(ProgramUniforms& uniforms, const char* name);

// The program table's two_pixels of a program; false for null or a program not in the table.
bool writes_two_pixels(const ShaderProgram* program);

// Forgets every program pointer and location (the registry has released the programs).
void clear_program_globals();
