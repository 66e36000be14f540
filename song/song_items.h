// The items of pattern rows and channel lines: notes with velocity and length, note-offs,
// controllers and their ramps, pitch bend and program changes by name or number.
#pragma once

#include <string>
#include <vector>

#include "song/patch_directory.h"
#include "song/song_model.h"

extern const char* const song_item_forms;

struct ItemContext {
    uint32_t row_ticks;
    PatchSet& patches;        // a library patch selected by name joins it
    const UnitContext& units;
};

// A program of the patch set by name or number, or a library patch by name (added to the set).
uint8_t parse_program(ItemContext& context, const TextLine& line, size_t token, const std::string& value);

// One item of a row (in_pattern) or channel line at `tick`; a ramp adds one controller item per row.
void parse_item(ItemContext& context, const TextLine& line, size_t token, uint32_t tick, uint8_t velocity,
                bool in_pattern, std::vector<Item>& out);
