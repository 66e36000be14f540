// Brackets every public operation that does arithmetic. The algorithms need round-to-nearest, no traps
// and gradual underflow: the anti-denormal offsets are part of the results, so flush-to-zero and
// denormals-are-zero, which a host may have switched on, must be off. On x86-64 all float arithmetic is
// SSE and already rounds every result to 32 bits, so only MXCSR is saved, set to its power-on value
// (round to nearest, every exception masked, FTZ and DAZ off, flags clear) and restored on return.
// Elsewhere the default floating-point environment is assumed.
#pragma once

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>

class FpuModeGuard {
public:
    FpuModeGuard() : saved_(_mm_getcsr()) { _mm_setcsr(0x1F80u); }
    ~FpuModeGuard() { _mm_setcsr(saved_); }
    FpuModeGuard(const FpuModeGuard&) = delete;
    FpuModeGuard& operator=(const FpuModeGuard&) = delete;

private:
    unsigned int saved_;
};
#else
class FpuModeGuard {
public:
    FpuModeGuard() {}  // user-provided: a guard held only for its scope is not "unused"
    FpuModeGuard(const FpuModeGuard&) = delete;
    FpuModeGuard& operator=(const FpuModeGuard&) = delete;
};
#endif
