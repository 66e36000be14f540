// Numeric helpers shared by every synthesizer block: the anti-denormal offset, the float to 32-bit
// integer conversion the blocks rely on, powers of two and the polynomial sine.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

// Added to (and where needed subtracted from) filter and feedback paths so that decaying states never
// reach the denormal range, where the arithmetic becomes slow. 2^-18.
inline constexpr float denormal_offset = 1.0f / 262144.0f;

// Float to int32 as the hardware's 32-bit conversion does it in round-to-nearest mode: ties go to the
// even integer, and any value outside the int32 range (or NaN) gives 0x80000000. Written out rather than
// left to lrintf, whose result is a 64-bit long here and so never produces the 0x80000000 case, which the
// blocks depend on (a colour modulated up to 128 gives break point 2 x 0x80000000 = 0, a falling saw).
inline int32_t round_to_int32(float x) {
    if (!(x >= -2147483648.0f && x < 2147483648.0f)) return INT32_MIN;
    float a = std::fabs(x);
    if (a < 8388608.0f) {
        // In [2^23, 2^24) the float spacing is 1, so the sum rounds a to an integer, ties to even
        // (2^23 is even); the subtraction is exact. Needs round-to-nearest, which synth_render keeps.
        // Without fast-math the compiler may not fold the pair away.
        a = (a + 8388608.0f) - 8388608.0f;
    }
    const int64_t v = static_cast<int64_t>(a);  // exact: a is an integer of at most 2^31 (for x = -2^31)
    return static_cast<int32_t>(x < 0.0f ? -v : v);
}

// The same conversion read as an unsigned 32-bit pattern (phases, increments, break points).
inline uint32_t round_to_uint32_bits(float x) { return static_cast<uint32_t>(round_to_int32(x)); }

// 2^x rounded to float. Computed in double so the result is the float nearest the true power.
inline float pow2(float x) { return static_cast<float>(std::exp2(static_cast<double>(x))); }

inline constexpr float two_pi_float = 6.28318548f;

// fmod(x, 2 pi) for the float 2 pi above, without the library's general loop: the quotient estimated
// in double, one step back where the estimate was one off, so the remainder keeps the sign of x and
// stays below 2 pi in size. Exact, so the very float fmod returns: for |x| < 2^31 the quotient is below
// 2^29, k x 2 pi (24 + 29 bits) is exact in double, and x - k x 2 pi is a difference of multiples of
// 2^-21 (x is one where k != 0, |x| >= 4) below 2^32; the remainder of two floats is a float. Larger,
// infinite and NaN x go to fmod.
inline float remainder_two_pi(float x) {
    if (!(std::fabs(x) < 2147483648.0f)) return std::fmod(x, two_pi_float);
    const double c = two_pi_float;
    const double k = static_cast<double>(static_cast<int32_t>(static_cast<double>(x) * (1.0 / c)));
    double r = static_cast<double>(x) - k * c;
    if (x >= 0.0f) {
        if (r < 0.0) r += c;
        else if (r >= c) r -= c;
    } else {
        if (r > 0.0) r -= c;
        else if (r <= -c) r += c;
    }
    return std::copysign(static_cast<float>(r), x);  // a zero remainder of a negative x is -0, as fmod's
}

// The sine polynomial on a remainder r of x by 2 pi: folds r into -pi/2 .. pi/2 and evaluates an odd
// polynomial of degree 7. The remainder keeps the sign of x; negative remainders are folded the same
// way, mirrored, because the polynomial is only a sine within -pi/2 .. pi/2 (unfolded, an FM oscillator
// driven below phase 0 would output values far outside -1 .. 1).
inline float sine_of_remainder(float r) {
    float y;
    if (r > 4.71238899f)
        y = r - 6.28318548f;
    else if (r > 1.57079637f)
        y = 3.14159274f - r;
    else if (r < -4.71238899f)
        y = r + 6.28318548f;
    else if (r < -1.57079637f)
        y = -3.14159274f - r;
    else
        y = r;
    float y2 = y * y;
    return y * (1.0f + y2 * (-0.16666f + y2 * (0.0083143f + y2 * -0.00018542f)));
}

// Polynomial sine for any x.
inline float fast_sine(float x) { return sine_of_remainder(remainder_two_pi(x)); }

// The phase fraction used by oscillators and LFOs: the top 23 bits of a 32-bit phase as 0 .. 1 - 2^-23.
inline float phase_fraction(uint32_t phase) {
    return static_cast<float>(phase >> 9) * (1.0f / 8388608.0f);
}

// out[i] = float(bytes[i]) for i < count, eight at a time (the conversions are exact either way).
inline void bytes_to_floats(const uint8_t* bytes, float* out, int32_t count) {
    typedef uint8_t v8qu __attribute__((vector_size(8)));
    typedef int32_t v8si __attribute__((vector_size(32)));
    typedef float v8sf __attribute__((vector_size(32)));
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        v8qu b;
        std::memcpy(&b, bytes + i, sizeof b);
        const v8sf f = __builtin_convertvector(__builtin_convertvector(b, v8si), v8sf);
        std::memcpy(out + i, &f, sizeof f);
    }
    for (; i < count; ++i) out[i] = static_cast<float>(bytes[i]);
}
