/*
 * Hands a creator's shader its clocks, target size, envelope values and music position, and draws
 * it over the full-screen quad from one target into another.
 */
#include "director/user_shader_pass.h"

#include <GL/gl.h>

#include "director/frame_clock.h"
#include "director/sync_state.h"
#include "gl/draw.h"
#include "gl/render_target.h"
#include "gl/shader_program.h"

void set_user_shader_uniforms(const UserShader& shader, int width, int height) {
    const ShaderProgram& p = *shader.program;
    const SyncState& s = sync_state;
    p.set_float(shader.time, s.demo_time);
    p.set_float(shader.screen_time, frame_clock.screen_time);
    p.set_vec2(shader.resolution, static_cast<float>(width), static_cast<float>(height));
    // This order must match the indices of shader.envelopes.
    const float values[envelope_count] = {s.flash.value, s.fade.value, s.sync1.value, s.sync2.value, s.beat.value};
    for (int i = 0; i < envelope_count; ++i) p.set_float(shader.envelopes[i], values[i]);
    p.set_float(shader.music_bar, static_cast<float>(s.order));
    // Integer division keeps whole beats: with 4 rows per beat, row 14 is beat 3, tick 2.
    p.set_float(shader.music_beat, static_cast<float>(s.row / rows_per_beat));
    p.set_float(shader.music_tick, static_cast<float>(s.row % rows_per_beat));
    p.set_float(shader.music_bars, s.demo_time / 1.92f);
}

void run_user_pass(const UserShader& shader, const RenderTarget& source, const RenderTarget& output, int width,
                   int height) {
    // Source and output must be different targets, since sampling a texture while rendering into
    // it is undefined.
    source.unbind();
    output.bind();
    glDisable(GL_BLEND);
    // Uniforms go to the current program, so this precedes setting them.
    shader.program->use();
    shader.program->set_sampler(shader.scene, source.texture(), 0);
    set_user_shader_uniforms(shader, width, height);
    draw_quad();
    shader.program->unuse();
    glEnable(GL_BLEND);
}
