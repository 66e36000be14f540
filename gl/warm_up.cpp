/*
 * Issues one tiny draw or copy for each combination of program, target and fixed-function state
 * that the frames will use, so the driver prepares them during start-up. Programs go first into
 * `half_target`, then two of them into the window, followed by the blend states and a framebuffer
 * copy. It relies on the targets, programs and uniform locations being in place and on pairing
 * having been decided.
 */
#include "gl/warm_up.h"

#include <GL/gl.h>

#include "gl/atlas.h"
#include "gl/draw.h"
#include "gl/programs.h"
#include "gl/shell_state.h"
#include "gl/targets.h"

namespace {

// The fixed-function states the layers draw with: blending off or one of their blend functions,
// each with and without the atlas texture.
struct BlendState {
    bool blend;
    GLenum source, destination;
};
const BlendState layer_blends[] = {
    {false, GL_ONE, GL_ZERO},
    {true, GL_ONE, GL_ONE},
    {true, GL_SRC_COLOR, GL_SRC_ALPHA},
    {true, GL_ONE, GL_SRC_ALPHA},
};

// Crosses the four blend entries with texturing off and on, eight rectangles in all, then puts
// back the defaults that later drawing starts from.
void warm_up_layer_states() {
    scene_target->bind();
    glBindTexture(GL_TEXTURE_2D, atlas_texture);  // unit 0 is active
    for (int textured = 0; textured < 2; ++textured) {
        if (textured)
            glEnable(GL_TEXTURE_2D);
        else
            glDisable(GL_TEXTURE_2D);
        for (const BlendState& state : layer_blends) {
            if (state.blend)
                glEnable(GL_BLEND);
            else
                glDisable(GL_BLEND);
            glBlendFunc(state.source, state.destination);
            draw_rect(-1, -1, 2, 2);
        }
    }
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    scene_target->unbind();
}

void draw_once(const ShaderProgram& program, const ProgramUniforms& uniforms) {
    program.use();
    // Unit 1 is set before unit 0 so that unit 0 is the active one afterwards for programs that
    // use `texture`. Neither sampled target is attached to the framebuffer being drawn into, which
    // avoids a feedback loop.
    program.set_sampler(uniforms.texture_prv, soft_target->texture(), 1);
    program.set_sampler(uniforms.texture, scene_target->texture(), 0);
    draw_quad();
    program.unuse();
}

}  // namespace

void warm_up_programs() {
    if (!half_target || !scene_target || !soft_target) return;
    glViewport(0, 0, shell.window_width, shell.window_height);
    glEnable(GL_SCISSOR_TEST);
    // The scissor cuts each draw to the corner pixel while the viewport keeps its full size, so
    // even a costly fragment shader runs for next to nothing.
    glScissor(0, 0, 1, 1);
    prepare_quad_arrays();
    half_target->bind();
    for (const ProgramEntry& entry : program_table)
        if (*entry.program) draw_once(**entry.program, *entry.uniforms);
    // Writing two outputs is a separate target state for the driver, so a `two_pixels` program is
    // drawn a second time here.
    if (half_target_paired) {
        set_half_target_outputs(2);
        for (const ProgramEntry& entry : program_table)
            if (*entry.program && entry.two_pixels) draw_once(**entry.program, *entry.uniforms);
        // Has to happen while `half_target` is still bound, as the call changes whichever
        // framebuffer is current.
        set_half_target_outputs(1);
    }
    half_target->unbind();
    for (const ProgramEntry& entry : program_table)
        if (*entry.program == copy_program || *entry.program == display_program)
            draw_once(**entry.program, *entry.uniforms);
    warm_up_layer_states();
    // The passes that keep rows as they stand copy them from framebuffer to texture.
    if (work_target) {
        scene_target->bind();
        glBindTexture(GL_TEXTURE_2D, work_target->texture());
        // Reads from the bound framebuffer and writes to the bound texture. The scissor does not
        // limit copies, so the 1 x 1 size is given explicitly.
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, 1, 1);
        glBindTexture(GL_TEXTURE_2D, 0);
        scene_target->unbind();
    }
    glDisable(GL_SCISSOR_TEST);
    // Waits until the driver has executed everything queued above; otherwise the work could spill
    // into the first frame.
    glFinish();
}
