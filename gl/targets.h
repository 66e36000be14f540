// The seven render targets of the production, built by start-up at the window size it finds and
// owned by the `resources` registry. Null until then.
#pragma once

#include "gl/render_target.h"

constexpr int glow_downscale = 3;  // the glow targets are a third of the window in each axis

// In creation order; w x h is the window size at start-up.
extern RenderTarget* scene_target;     // w x h
extern RenderTarget* soft_target;      // w x h
extern RenderTarget* half_target;      // w/2 x h/2
extern RenderTarget* glow_target_a;    // w/3 x h/3
extern RenderTarget* glow_target_b;    // w/3 x h/3
extern RenderTarget* work_target;      // w x h
extern RenderTarget* glow_mix_target;  // w x h

struct TargetEntry {
    const char* name;
    RenderTarget** target;
    int divisor;  // of the window size, truncating
};
constexpr int target_count = 7;
extern const TargetEntry target_table[target_count];

// Forgets every target pointer (the registry has released the targets).
void clear_target_globals();

// Backgrounds that march two pixels per fragment write the second into half_target's second colour
// output: glow_mix_target's texture, free until the final passes, attached to half_target's
// framebuffer by pair_half_target() at start-up. half_target_paired is false (and nothing
// attached) where the driver cannot complete such a framebuffer.
extern bool half_target_paired;
void pair_half_target();
// With half_target bound: draw into its first colour output only (1) or into both (2).
void set_half_target_outputs(int count);
