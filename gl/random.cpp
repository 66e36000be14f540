#include "gl/random.h"

uint32_t random_state = random_seed;

uint32_t next_random() {
    const uint32_t s = random_state;
    const uint32_t carry_in = 0;
    // Rotate the 33-bit value (carry, s) right by 11: bit 10 of s is the bit shifted out last.
    const uint32_t t = (s >> 11) | (carry_in << 21) | (s << 22);
    const uint32_t carry_out = (s >> 10) & 1;
    uint32_t u = s + 17 + carry_out;
    u = (u & 0xffff0000u) | ((u ^ t) & 0x0000ffffu);
    random_state = (u * t) ^ t;
    return random_state;
}

int32_t next_random_remainder(int32_t divisor) { return static_cast<int32_t>(next_random()) % divisor; }
