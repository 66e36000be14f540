#include "gl/startup.h"

#include <GL/gl.h>

#include <cstdio>

#include "gl/atlas.h"
#include "gl/gl_resources.h"
#include "gl/glsl_error.h"
#include "gl/programs.h"
#include "gl/shell_state.h"
#include "gl/targets.h"
#include "gl/warm_up.h"
#include "platform/frame_timer.h"
#include "platform/platform.h"

namespace {

void build_glsl_side() {
    resources.load_gl_entry_points();

    const int w = shell.window_width, h = shell.window_height;
    for (const TargetEntry& entry : target_table)
        *entry.target = resources.create_render_target(w / entry.divisor, h / entry.divisor, GL_RGBA8,
                                                       GL_REPEAT, GL_NEAREST);

    for (const ProgramEntry& entry : program_table) {
        ShaderProgram* program = resources.create_program(vertex_shader_id, entry.fragment_id, entry.name);
        *entry.program = program;
        for (const char* const* name = entry.uniform_names; *name; ++name)
            *uniform_slot(*entry.uniforms, *name) = program->uniform_location(*name);
    }
    pair_half_target();
    warm_up_programs();
}

}  // namespace

void format_glsl_error_message(char (&buffer)[glsl_error_message_size], const char* text) {
    std::snprintf(buffer, sizeof buffer, "A bloody error occurred during GLSL init!\n\n%s", text);
}

void set_fixed_gl_state() {
    // The depth test is never enabled: everything is drawn in painter's order.
    glClearDepth(1.0);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
}

bool init_demo(const StartupHooks& hooks) {
    set_fixed_gl_state();

    // 2-3. The atlas (not tested: a missing one shows untextured quads), then the clock.
    atlas_texture = load_bitmap_texture(atlas_resource_id, GL_CLAMP, GL_NEAREST);
    frame_timer = new FrameTimer();

    // 4-7. Schedule and first screen, then the tune and the audio output (silent until the first
    // screen's set-up starts the tune).
    if (hooks.set_up_schedule) hooks.set_up_schedule();
    if (hooks.start_music) hooks.start_music();

    if (!use_shaders) return true;
    try {
        build_glsl_side();
    } catch (const GlslError& error) {
        char message[glsl_error_message_size];
        format_glsl_error_message(message, error.text);
        platform::backend().message_box("GLSL ERROR!", message, platform::MessageBoxIcon::error);
        if (hooks.stop_music) hooks.stop_music();
        release_gl_resources();
        return false;
    }
    return true;
}
