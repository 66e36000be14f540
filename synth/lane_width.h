// Lanes per vector of the side-by-side blocks and the oscillators' vector loops: 4 on every processor, 8
// with AVX2 and 16 with AVX-512 on x86. Every lane performs the one-at-a-time operations in the same
// order, so every width gives the same results bit for bit; a wider vector only does more per instruction.
#pragma once

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#define SYNTH_WIDE_LANES 1  // the 8- and 16-lane builds exist (the *_avx2.cpp and *_avx512.cpp files)
#endif

inline constexpr uint32_t lane_widths[] = {4, 8, 16};

// True if this processor runs the builds of width lanes.
bool lane_width_supported(uint32_t width);

// The widest supported width.
uint32_t lane_width_best();

// Not a width: the width chosen for each piece of work by lane_width_for.
inline constexpr uint32_t lane_width_automatic = 1;

// The width to run `work` lanes' worth of jobs side by side (voices, or two lanes per channel strip)
// at `chosen`: chosen itself, or where it is lane_width_automatic the best width, narrowed to 8 lanes
// where the work fills no more than 16 (16 voices run faster as two groups of eight than as one of
// sixteen: measured on the instrument plugin's 16-voice chord).
uint32_t lane_width_for(uint32_t chosen, uint32_t work);
