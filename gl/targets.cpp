/*
 * Holds the global target pointers and the table through which start-up fills them and the reset
 * nulls them. It also manages the optional second colour output of `half_target`, which can only
 * be paired once the targets exist.
 */
#include "gl/targets.h"

#include "gl/gl_entry_points.h"

RenderTarget* scene_target = nullptr;
RenderTarget* soft_target = nullptr;
RenderTarget* half_target = nullptr;
RenderTarget* glow_target_a = nullptr;
RenderTarget* glow_target_b = nullptr;
RenderTarget* work_target = nullptr;
RenderTarget* glow_mix_target = nullptr;

// The divisors truncate: a window 1280 wide gives 640 for `half_target` and 426 for the glow
// targets.
const TargetEntry target_table[target_count] = {
    {"scene_target", &scene_target, 1},
    {"soft_target", &soft_target, 1},
    {"half_target", &half_target, 2},
    {"glow_target_a", &glow_target_a, glow_downscale},
    {"glow_target_b", &glow_target_b, glow_downscale},
    {"work_target", &work_target, 1},
    {"glow_mix_target", &glow_mix_target, 1},
};

bool half_target_paired = false;

void clear_target_globals() {
    for (const TargetEntry& entry : target_table) *entry.target = nullptr;
    // The flag must fall with the pointers, since a true value promises an attachment on a live
    // framebuffer.
    half_target_paired = false;
}

void set_half_target_outputs(int count) {
    static const GLenum outputs[2] = {GL_COLOR_ATTACHMENT0_EXT, GL_COLOR_ATTACHMENT1_EXT};
    // The selection is stored in the bound framebuffer object, so it persists across later binds.
    gl_entry_points.draw_buffers(count, outputs);
}

void pair_half_target() {
    const GlEntryPoints& e = gl_entry_points;
    half_target_paired = false;
    if (!half_target || !glow_mix_target || !e.draw_buffers) return;
    half_target->bind();
    // The two attachments differ in size, w/2 x h/2 against w x h, which some drivers refuse;
    // hence the status check.
    e.framebuffer_texture_2d_ext(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT1_EXT, GL_TEXTURE_2D,
                                 glow_mix_target->texture(), 0);
    // Both outputs are selected before the check because the draw buffers count towards
    // completeness; one output is restored before a refused texture is detached.
    set_half_target_outputs(2);
    const bool complete = e.check_framebuffer_status_ext(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT;
    set_half_target_outputs(1);
    if (!complete) e.framebuffer_texture_2d_ext(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT1_EXT, GL_TEXTURE_2D, 0, 0);
    half_target->unbind();
    half_target_paired = complete;
}
