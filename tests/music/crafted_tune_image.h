// Tune images as the player's tests describe them: each case crafts exactly the image it needs,
// written by the one image writer (tune_image_bytes.h). Events are given with absolute ticks and the
// values the player should send; the writer stores the deltas and the delta-coded value bytes (so a
// value that goes down is stored as a byte that wraps).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "song/tune_data.h"
#include "song/tune_image_bytes.h"

struct TestEvent {
    uint32_t tick;
    uint8_t value0;      // key, program, controller value or first bend byte
    uint8_t value1 = 0;  // velocity or second bend byte
};

struct TestChannel {
    std::vector<TestEvent> notes, programs, bends;
    std::vector<TestEvent> controllers[7];  // controller numbers 1 to 7
};

struct TestTempo {
    uint32_t tick;
    uint32_t usec_per_beat;
    uint8_t numerator = 4, denominator = 4, third = 8;
};

struct TestTune {
    uint32_t ticks_per_beat = 128;
    uint32_t length_ticks = 0;
    std::vector<TestTempo> tempo;
    TestChannel channels[16];
    std::vector<uint8_t> globals = std::vector<uint8_t>(23, 1);
    std::vector<uint8_t> patches;  // empty: a valid block for programs 0 to 11
    std::vector<uint8_t> speech;   // the block after its size field; empty: size 0
    // Size fields written instead of the real sizes (the bytes written stay the real ones).
    std::optional<uint32_t> global_size_field, patch_size_field, speech_size_field;
};

// A patch block with `programs` table entries; patch i has `routes_of(i)` routes (default 1).
std::vector<uint8_t> make_patch_block(uint32_t programs, uint32_t routes = 1);

std::vector<uint8_t> build_tune_image(const TestTune& tune);

uint32_t get_u32(const std::vector<uint8_t>& in, size_t at);
