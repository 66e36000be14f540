// What the keys do while a song plays. Most act on one press; a few take what follows: `+` and a
// digit name channels 11 to 16, `s` and a channel solo it, `g`, a bar number and Enter go to that bar,
// `r` and 4 or 8 loop the bars around the one playing. Escape (or an unexpected key) drops what was
// being typed.
#pragma once

#include <cstdint>
#include <string>

enum class KeyAction {
    none,          // nothing yet (a prefix typed) or a key that does nothing
    quit,
    pause,
    loop,          // the loop on and off
    mute,          // channel `value` (0 to 15) muted or sounding again
    solo,          // channel `value` alone, or all again when it was the solo one
    all_sound,     // no mutes, no solo
    next_bar,
    previous_bar,
    go_to_bar,     // bar `value`
    loop_bars,     // loop the `value` (4 or 8) bars around the one playing
    click,         // the metronome on and off
};

struct KeyCommand {
    KeyAction action = KeyAction::none;
    uint32_t value = 0;
};

struct KeyReader {
    char prefix = 0;      // 's', 'g', 'r' while a longer command is typed
    bool plus = false;    // '+' typed: the next digit is channel 11 to 16
    std::string digits;   // the bar number typed after 'g'
};

KeyCommand read_key(KeyReader& reader, int key);

// The keys, for --help and the docs.
extern const char* const studio_keys_help;
