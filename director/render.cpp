// The drawing half of a frame: the layers in their fixed order into scene_target with the passes
// between them; the display pass writes the window.
#include <GL/gl.h>

#include "director/director_state.h"
#include "director/frame.h"
#include "director/layers.h"
#include "gl/atlas.h"
#include "gl/draw.h"
#include "gl/programs.h"
#include "gl/shell_state.h"
#include "gl/targets.h"

namespace {
constexpr bool use_texturing = true;
}  // namespace

void render_frame() {
    const DirectorState& d = director_state;
    if (scene_target == nullptr || display_program == nullptr) {
        // No GLSL side (start-up failed before it): nothing to compose into.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }

    scene_target->bind();
    scene_target->clear_color_depth(d.clear_color.r, d.clear_color.g, d.clear_color.b, 0.0f);
    glEnable(GL_BLEND);
    glLineWidth(use_texturing ? 2.0f : 1.0f);
    glEnable(GL_TEXTURE_2D);
    set_projection(true);
    glBindTexture(GL_TEXTURE_2D, atlas_texture);

    if (d.emblem_layer) draw_emblem();
    if (d.skull_layer) draw_skull();

    set_projection(false);
    run_scene_passes();
    if (d.text3d_layer) draw_text3d();
    run_middle_passes();

    set_projection(true);
    glBindTexture(GL_TEXTURE_2D, atlas_texture);
    glEnable(GL_BLEND);
    if (d.logo_layer) draw_logo();
    if (d.triangle_layer) draw_triangle_figure();
    if (d.bands_layer) draw_bands();
    if (d.console_layer) draw_console();
    if (shell.show_overlay) draw_overlay();
    draw_corners();
    glEnable(GL_BLEND);

    run_final_passes();
}
