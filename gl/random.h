// A small, fast pseudo-random generator for visual noise (main thread only).
#pragma once

#include <cstdint>

constexpr uint32_t random_seed = 0xd000d49d;

// Process-wide state, random_seed at start.
extern uint32_t random_state;

// Advances the state and returns it. The carry bit entering the rotation is fixed at 0.
uint32_t next_random();

// The next value as a signed 32-bit number with C's remainder by `divisor`: negative (down to
// -(divisor - 1)) whenever bit 31 of the value is set, as the screens' noise expects.
int32_t next_random_remainder(int32_t divisor);
