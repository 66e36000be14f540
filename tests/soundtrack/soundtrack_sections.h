// The soundtrack's grid and its sections, bar by bar, as the screens divide it.
#pragma once

#include <cstddef>

inline constexpr size_t bar_samples = 84672;  // 1.92 s at 44,100 Hz
inline constexpr size_t bar_count = 126;
inline constexpr size_t tail_samples = 2205;  // the last 50 ms before the production starts over

struct Section {
    const char* name;
    size_t first, last;  // bars, both included
};

inline constexpr Section sections[] = {
    {"boot and logo", 0, 2},   {"emblem build", 3, 26},     {"title and release", 27, 34},
    {"structure", 35, 42},     {"mountains", 43, 50},       {"dots", 51, 58},
    {"credits", 59, 66},       {"cells", 67, 68},           {"tunnel", 69, 76},
    {"greetings", 77, 84},     {"sponge", 85, 92},          {"pores breakdown", 93, 100},
    {"pores build", 101, 108}, {"finale", 109, 116},        {"ring-out", 117, 117},
    {"closing console", 118, 125}};

// The stretch whose long-term spectrum is judged: from the emblem to the finale's last chord.
inline constexpr size_t body_first = 3, body_last = 116;

// The finale, the climax: louder than any stretch of its length that shares none of its bars, and
// the loudest such stretch of the piece starting within a few bars of it.
inline constexpr size_t finale_first = 109, finale_last = 116;
inline constexpr size_t climax_first_earliest = 107, climax_first_latest = 111;
// The band where pads, the bass's octave and chord voicings pile up into mud.
inline constexpr double low_mid_lo_hz = 100, low_mid_hi_hz = 400;
