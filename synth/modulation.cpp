/*
 * Walks a patch's stored three-byte routes (source, amount, destination) and adds each scaled
 * source value to the caller's window of parameters, skipping destinations outside it.
 */
#include "synth/modulation.h"

#include "synth/params.h"

void evaluate_routes(const uint8_t* patch, int32_t first, int32_t end, float* params,
                     const ModSourceValues& sources) {
    const uint32_t count = patch[patch_route_count_offset];
    const uint8_t* route = patch + patch_routes_offset;
    for (uint32_t r = 0; r < count; ++r, route += 3) {
        const int32_t destination = route[2];
        if (destination < first || destination >= end) continue;
        const uint32_t source = route[0];
        const float value = source < 12 ? sources.values[source] : sources.key;
        float& target = params[destination - first];
        // Amount 96 adds half the source. From 100, +50 then -50 gives 128, then 78; the reverse
        // order gives 50, then 100.
        target += value * (static_cast<float>(static_cast<int32_t>(route[1]) - 64) / 64.0f);
        // Clamped after each route, so the order of routes to one destination matters.
        if (target > 128.0f) target = 128.0f;
        if (target < 0.0f) target = 0.0f;
    }
}
