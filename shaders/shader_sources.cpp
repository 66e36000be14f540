#include "shader_sources.h"

// Arrays generated at build time from the .vert/.frag files of this folder (see CMakeLists.txt).
#define DRIFTWANE_SHADER(stem) extern const unsigned char shader_##stem[];
#include "shader_list.inc"
#undef DRIFTWANE_SHADER

namespace {

struct ShaderEntry {
    int resource_id;
    const unsigned char* text;
};

// Resource ids as the program table pairs them: 316 is the one vertex shader.
constexpr ShaderEntry shader_table[] = {
    {316, shader_pass_through_vert},
    {317, shader_blur_h_program_frag},
    {318, shader_blur_v_program_frag},
    {319, shader_soft_blur_program_frag},
    {320, shader_display_program_frag},
    {332, shader_copy_program_frag},
    {341, shader_glow_program_frag},
    {349, shader_raster_bars_program_frag},
    {350, shader_mirror_program_frag},
    {354, shader_bg_structure_program_frag},
    {355, shader_bg_mountains_program_frag},
    {356, shader_bg_tunnel_program_frag},
    {357, shader_bg_towers_program_frag},
    {359, shader_radial_blur_program_frag},
    {361, shader_bg_grid_program_frag},
    {363, shader_bg_dots_program_frag},
    {364, shader_bg_pores_program_frag},
    {368, shader_bg_sponge_program_frag},
    {375, shader_bg_cells_program_frag},
    {376, shader_bg_tube_program_frag},
};

}  // namespace

const char* shader_source_text(int resource_id) {
    for (const ShaderEntry& entry : shader_table) {
        if (entry.resource_id == resource_id) return reinterpret_cast<const char*>(entry.text);
    }
    return nullptr;
}
