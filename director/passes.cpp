// The shader pass chain: background and radial blur, raster bars and mirror, then soft blur,
// glow and the monitor-look display pass into the window.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "director/director_state.h"
#include "director/frame_clock.h"
#include "director/layers.h"
#include "director/music_sync.h"
#include "director/production_model.h"
#include "director/user_shader_pass.h"
#include "gl/draw.h"
#include "gl/programs.h"
#include "gl/shell_state.h"
#include "gl/targets.h"

namespace {

// Build switches: the full chain always runs.
constexpr bool use_soft_blur = true;
constexpr bool use_display_pass = true;
constexpr int display_scanlines = 1;

struct BackgroundProgram {
    ShaderProgram* program;
    const ProgramUniforms* uniforms;
};

BackgroundProgram background_program(Background background) {
    switch (background) {
    case Background::structure: return {bg_structure_program, &bg_structure_uniforms};
    case Background::mountains: return {bg_mountains_program, &bg_mountains_uniforms};
    case Background::tunnel: return {bg_tunnel_program, &bg_tunnel_uniforms};
    case Background::tube: return {bg_tube_program, &bg_tube_uniforms};
    case Background::sponge: return {bg_sponge_program, &bg_sponge_uniforms};
    case Background::grid: return {bg_grid_program, &bg_grid_uniforms};
    case Background::dots: return {bg_dots_program, &bg_dots_uniforms};
    case Background::cells: return {bg_cells_program, &bg_cells_uniforms};
    case Background::pores: return {bg_pores_program, &bg_pores_uniforms};
    case Background::towers: return {bg_towers_program, &bg_towers_uniforms};
    case Background::none:
    case Background::user: break;
    }
    return {nullptr, nullptr};
}

void set_background_uniforms(Background background, const ShaderProgram& p, const ProgramUniforms& u) {
    const SyncState& s = sync_state;
    const float anim = frame_clock.anim_time;
    p.set_float(u.time, frame_clock.screen_time);
    if (background == Background::structure) {
        // Integer division: 1 at every usual window shape.
        const int ratio = shell.window_height > 0 ? shell.window_width / shell.window_height : 1;
        p.set_vec2(u.resolution, 0.5f, 0.5f * static_cast<float>(ratio));
    } else {
        p.set_vec2(u.resolution, 0.5f, 0.5f);
    }
    switch (background) {
    case Background::structure:
        p.set_float(u.value, std::cos((anim - s.sync1.start) * 1.0f) * s.sync1.value);
        break;
    case Background::mountains:
        p.set_float(u.value, std::cos(anim - s.sync1.start) * s.sync1.value);
        break;
    case Background::sponge:
        p.set_int(u.type, director_state.bg_type);
        p.set_float(u.value, s.sync1.value);
        p.set_float(u.sync, s.beat.value);
        break;
    case Background::grid: p.set_float(u.value, -8.0f * s.sync1.value); break;
    case Background::tube:
    case Background::cells: p.set_float(u.value, s.sync2.value); break;
    case Background::towers:
        p.set_float(u.value1, s.sync1.value);
        p.set_float(u.value2, s.sync2.value);
        break;
    case Background::tunnel:
    case Background::dots:
    case Background::pores: p.set_float(u.value, s.sync1.value); break;
    case Background::none:
    case Background::user: break;
    }
}

// The full-screen quad's texture coordinates shrunk to the lower-left quarter of a full-size target.
const float lower_left_quarter_tex_coords[8] = {0, 0.5f, 0, 0, 0.5f, 0, 0.5f, 0.5f};

// The right half of half_target, kept in glow_mix_target's lower-left quarter (a quarter of the
// half target's width to the left of where it belongs), sampled at the pixel centres of half_target
// (its own right half) and of the scene (the scene's right half). Vertex order of the quad.
const float right_half_into_half_tex_coords[8] = {-0.25f, 1, -0.25f, 0, 0.75f, 0, 0.75f, 1};
const float right_half_into_scene_tex_coords[8] = {-0.25f, 0.5f, -0.25f, 0, 0.25f, 0, 0.25f, 0.5f};

// half_target stretched over the window gives each of its texels exactly 2 x 2 pixels.
bool stretch_is_exact() {
    return shell.window_width == 2 * half_target->width && shell.window_height == 2 * half_target->height &&
           work_target->width == shell.window_width && work_target->height == shell.window_height;
}

// Routes a pass through half_target and copies the result back over the whole scene.
void copy_half_back() {
    half_target->unbind();
    scene_target->bind();
    draw_texture(*half_target, 0);
}

// The first row whose pixel centres lie above `line` (texture units from the bottom) by half a row
// or more, for a target `height` rows high: from there up a pass that keeps the picture above its
// line changes nothing.
int first_row_above(float line, int height) {
    const float row = std::floor(line * static_cast<float>(height)) + 1.0f;
    return static_cast<int>(std::clamp(row, 0.0f, static_cast<float>(height)));
}

// Passes that change only the rows below a line: the rows from `row` up go from source to output as
// they stand (a framebuffer copy, alpha included), and the pass itself is clipped to the rows
// below, left bound to output with the scissor on.
void keep_rows_above(const RenderTarget& source, const RenderTarget& output, int row, int width, int height) {
    if (row < height) {
        source.bind();
        glBindTexture(GL_TEXTURE_2D, output.texture());
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, row, 0, row, width, height - row);
        glBindTexture(GL_TEXTURE_2D, 0);
        source.unbind();
    }
    output.bind();
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, width, row);
}

void set_blur(ShaderProgram& p, const ProgramUniforms& u, const RenderTarget& source, float scale,
              float value) {
    p.use();
    p.set_sampler(u.texture, source.texture(), 0);
    p.set_float(u.screen_w, scale);
    p.set_float(u.screen_h, scale);
    p.set_float(u.time, frame_clock.screen_time);
    p.set_float(u.value, value);
    draw_quad();
    p.unuse();
}

}  // namespace

void run_scene_passes() {
    const DirectorState& d = director_state;
    prepare_quad_arrays();
    BackgroundProgram bg = background_program(d.background);
    if (d.background == Background::user && d.user_background != nullptr && d.user_background->program != nullptr)
        bg = {d.user_background->program, nullptr};
    const bool radial = d.use_bloom && d.radial_blur_pass;
    // Over a background the scene is half_target stretched 2 x 2. Where that is exact (the window
    // twice the half target's size in each direction, as at start-up) the radial blur reads
    // half_target itself (the same texels with the nearest filter) and writes the lower-left
    // quarter of work_target, which is then stretched over the scene: one copy instead of two.
    const bool exact = stretch_is_exact();
    const bool radial_from_half = radial && bg.program != nullptr && exact;
    // A background that marches two pixels per fragment shades only the left half of half_target;
    // the right half lands in its second output, glow_mix_target's lower-left quarter.
    const bool two_pixels = bg.program != nullptr && writes_two_pixels(bg.program) && half_target_paired &&
                            exact && half_target->width % 2 == 0;
    const int half_w = half_target->width, half_h = half_target->height;
    if (bg.program != nullptr) {
        scene_target->unbind();
        half_target->bind();
        if (two_pixels) {
            set_half_target_outputs(2);
            glEnable(GL_SCISSOR_TEST);
            glScissor(0, 0, half_w / 2, half_h);
        }
        bg.program->use();
        if (bg.uniforms != nullptr)
            set_background_uniforms(d.background, *bg.program, *bg.uniforms);
        else
            set_user_shader_uniforms(*d.user_background, half_w, half_h);
        draw_quad();
        bg.program->unuse();
        if (two_pixels) set_half_target_outputs(1);
        if (two_pixels && radial_from_half) {
            // The radial blur reads half_target whole: its right half is filled in first.
            glScissor(half_w / 2, 0, half_w - half_w / 2, half_h);
            glTexCoordPointer(2, GL_FLOAT, 0, right_half_into_half_tex_coords);
            draw_texture(*glow_mix_target, 0);
            prepare_quad_arrays();
            glDisable(GL_SCISSOR_TEST);
        } else if (two_pixels) {
            // Both halves straight into the scene, within one target binding.
            half_target->unbind();
            scene_target->bind();
            glScissor(0, 0, 2 * (half_w / 2), 2 * half_h);
            draw_texture(*half_target, 0);
            glScissor(2 * (half_w / 2), 0, 2 * (half_w - half_w / 2), 2 * half_h);
            glTexCoordPointer(2, GL_FLOAT, 0, right_half_into_scene_tex_coords);
            draw_texture(*glow_mix_target, 0);
            prepare_quad_arrays();
            glDisable(GL_SCISSOR_TEST);
        } else if (!radial_from_half) {
            copy_half_back();
        }
    }
    if (radial) {
        ShaderProgram& p = *radial_blur_program;
        const ProgramUniforms& u = radial_blur_uniforms;
        RenderTarget& source = radial_from_half ? *half_target : *scene_target;
        RenderTarget& output = radial_from_half ? *work_target : *half_target;
        source.unbind();
        output.bind();
        if (radial_from_half) {
            // Only the quarter half_target would have held is shaded.
            glEnable(GL_SCISSOR_TEST);
            glScissor(0, 0, half_w, half_h);
        }
        p.use();
        p.set_sampler(u.texture, source.texture(), 0);
        p.set_float(u.value1, d.radial_value1);
        p.set_float(u.value2, d.radial_value2);
        p.set_float(u.color, d.radial_color);
        draw_quad();
        p.unuse();
        output.unbind();
        scene_target->bind();
        if (radial_from_half) {
            glDisable(GL_SCISSOR_TEST);
            glTexCoordPointer(2, GL_FLOAT, 0, lower_left_quarter_tex_coords);
            draw_texture(output, 0);
            prepare_quad_arrays();
        } else {
            draw_texture(*half_target, 0);
        }
    }
    glEnable(GL_BLEND);
}

void run_middle_passes() {
    const DirectorState& d = director_state;
    const int w = shell.window_width;
    const int h = shell.window_height;
    prepare_quad_arrays();
    // scene_target and work_target are the same size and format, so a pass that would be copied
    // back instead trades places with its source: the scene is never copied through work_target.
    RenderTarget* source = scene_target;
    if (d.raster_bars_pass) {
        ShaderProgram& p = *raster_bars_program;
        const ProgramUniforms& u = raster_bars_uniforms;
        RenderTarget* output = work_target;
        source->unbind();
        // Above the limit line the bars pass the picture through.
        keep_rows_above(*source, *output, first_row_above(d.bars_limit, h), w, h);
        p.use();
        p.set_sampler(u.texture, source->texture(), 0);
        p.set_int(u.screen_w, w);
        p.set_int(u.screen_h, h);
        p.set_float(u.time, frame_clock.screen_time);
        p.set_float(u.number, d.bars_number);
        p.set_float(u.alpha, d.bars_alpha);
        p.set_float(u.speed, d.bars_speed);
        p.set_float(u.limit, d.bars_limit);
        draw_quad();
        p.unuse();
        glDisable(GL_SCISSOR_TEST);
        source = output;
    }
    if (d.mirror_pass) {
        ShaderProgram& p = *mirror_program;
        const ProgramUniforms& u = mirror_uniforms;
        RenderTarget* output = source == scene_target ? work_target : scene_target;
        const float line = 0.3625f;  // height of the mirror line in texture coordinates
        source->unbind();
        // Above the line the mirror passes the picture through.
        keep_rows_above(*source, *output, first_row_above(line, h), w, h);
        p.use();
        p.set_sampler(u.texture, source->texture(), 0);
        p.set_int(u.screen_w, w);
        p.set_int(u.screen_h, h);
        p.set_float(u.time, frame_clock.screen_time);
        p.set_float(u.value, line);
        draw_quad();
        p.unuse();
        glDisable(GL_SCISSOR_TEST);
        source = output;
    }
    if (d.user_pass != nullptr && d.user_pass->program != nullptr) {
        RenderTarget* output = source == scene_target ? work_target : scene_target;
        run_user_pass(*d.user_pass, *source, *output, w, h);
        source = output;
    }
    if (source != scene_target) {
        work_target = scene_target;
        scene_target = source;
    }
    // scene_target is bound for the over-layers.
}

void run_final_passes() {
    const DirectorState& d = director_state;
    const SyncState& s = sync_state;
    const float w = static_cast<float>(shell.window_width);
    const float h = static_cast<float>(shell.window_height);
    prepare_quad_arrays();
    scene_target->unbind();

    const bool glow = d.use_bloom && d.use_glow;
    if (d.use_bloom && use_soft_blur) {
        work_target->bind();
        set_blur(*soft_blur_program, soft_blur_uniforms, *scene_target, 1.0f, 0.625f / w);
        work_target->unbind();
        // With the glow, its combine pass blurs down itself: soft_target is not needed.
        if (!glow) {
            soft_target->bind();
            set_blur(*blur_v_program, blur_v_uniforms, *work_target, 1.0f, 0.625f / h);
            soft_target->unbind();
        }
    } else {
        soft_target->bind();
        draw_texture(*scene_target, 0);
        soft_target->unbind();
    }

    if (glow) {
        const float third = 1.0f / static_cast<float>(glow_downscale);
        glow_target_a->bind();
        set_blur(*blur_h_program, blur_h_uniforms, *work_target, third, 4.0f / w);
        glow_target_a->unbind();
        glow_target_b->bind();
        set_blur(*blur_v_program, blur_v_uniforms, *glow_target_a, third, 3.0f / h);
        glow_target_b->unbind();
        glow_target_a->bind();
        set_blur(*blur_h_program, blur_h_uniforms, *glow_target_b, third, 2.0f / w);
        glow_target_a->unbind();
        glow_target_b->bind();
        set_blur(*blur_v_program, blur_v_uniforms, *glow_target_a, third, 1.5f / h);
        glow_target_b->unbind();

        glow_mix_target->bind();
        ShaderProgram& p = *glow_program;
        const ProgramUniforms& u = glow_uniforms;
        p.use();
        p.set_sampler(u.texture, glow_target_b->texture(), 0);
        // The scene blurred across; the pass blurs it down as the soft blur's second half would.
        p.set_sampler(u.texture_prv, (use_soft_blur ? work_target : soft_target)->texture(), 1);  // leaves unit 1 active
        p.set_float(u.time, frame_clock.screen_time);
        p.set_float(u.step, d.glow_step);
        p.set_float(u.value, use_soft_blur ? 0.625f / h : 0.0f);
        p.set_float(u.value1, d.glow_value1);
        p.set_float(u.value2, d.glow_value2);
        draw_quad();
        p.unuse();
    }
    if (!d.use_bloom) {
        glow_mix_target->bind();
        draw_texture(*soft_target, 0);
    }
    glow_mix_target->unbind();

    if (use_display_pass) {
        ShaderProgram& p = *display_program;
        const ProgramUniforms& u = display_uniforms;
        p.use();
        p.set_sampler(u.texture, glow_mix_target->texture(), 0);
        p.set_int(u.screen_w, shell.window_width);
        p.set_int(u.screen_h, shell.window_height);
        p.set_float(u.time, frame_clock.screen_time);
        p.set_float(u.flash, s.flash.value);
        p.set_float(u.value, 4.0f / w);
        p.set_float(u.deform, d.display_deform);
        p.set_int(u.scanline, display_scanlines);
        p.set_float(u.sync,
                    std::fabs(std::cos((frame_clock.anim_time - s.beat.start) * 8.0f) * s.beat.value));
        draw_quad();
        p.unuse();
    } else {
        draw_texture(*glow_mix_target, 0);
    }
}
