#include "gl/targets.h"

RenderTarget* scene_target = nullptr;
RenderTarget* soft_target = nullptr;
RenderTarget* half_target = nullptr;
RenderTarget* glow_target_a = nullptr;
RenderTarget* glow_target_b = nullptr;
RenderTarget* work_target = nullptr;
RenderTarget* glow_mix_target = nullptr;

const TargetEntry target_table[target_count] = {
    {"scene_target", &scene_target, 1},
    {"soft_target", &soft_target, 1},
    {"half_target", &half_target, 2},
    {"glow_target_a", &glow_target_a, glow_downscale},
    {"glow_target_b", &glow_target_b, glow_downscale},
    {"work_target", &work_target, 1},
    {"glow_mix_target", &glow_mix_target, 1},
};

void clear_target_globals() {
    for (const TargetEntry& entry : target_table) *entry.target = nullptr;
}
