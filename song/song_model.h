// What the song compiler works on between reading the text and building the channel lists: the items
// of rows and channel lines, patterns, and the events of each channel with what orders them at a tick.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TextLine;

enum class ItemKind { note, off, off_all, controller, bend, program };

inline constexpr uint64_t song_max_tick = 0xFFFFFFFEull;  // 2^32 - 1 marks "no event" in the player

struct Item {
    ItemKind kind;
    uint32_t tick;          // from the pattern start (or the song start for channel lines)
    uint8_t a = 0, b = 0;   // key and velocity, controller number and value, bend bytes, program
    uint32_t length = 0;    // note length in ticks, 0 while held until an off
    int line = 0;
};

struct Pattern {
    std::string name;
    uint32_t channel = 0;
    uint8_t velocity = 100;
    uint32_t length_count = 1;  // in bars or rows: the ticks follow from where it is placed
    bool length_in_bars = true;
    int line = 0;
    std::vector<const TextLine*> rows;
    std::vector<Item> items;
};

// One event of a channel before the lists are built; `order` keeps the text's order among equals.
struct SongEvent {
    uint32_t tick;
    ItemKind kind;
    uint8_t a, b;
    uint32_t start;   // tick where the placement began; channel lines count as starting before tick 0
    uint64_t order;
    int line;
};
