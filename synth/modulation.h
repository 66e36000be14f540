// Modulation routes of a patch: each adds source x (amount - 64) / 64 to one voice or channel
// parameter, clamped to 0 .. 128 after every route.
#pragma once

#include <cstdint>

// The values a route can read, gathered once per evaluation from the source voice and its channel.
struct ModSourceValues {
    float values[12];  // 0 velocity, 1..7 controllers 1..7, 8/9 envelope outputs, 10/11 LFO outputs
    float key;         // sources 12 and above: 2 x (note - 48)
};

// Applies, in stored order, every route of the patch whose destination lies in first .. end - 1.
// params[destination - first] is the parameter a route moves.
void evaluate_routes(const uint8_t* patch, int32_t first, int32_t end, float* params,
                     const ModSourceValues& sources);
