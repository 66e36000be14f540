// A tune as the tools see it: absolute event times and the values the player sends, per channel
// and list, the tempo map, the three opaque blocks and the programs' names. The image writer turns
// it into the planar, delta-coded image; the image reader turns an image back into it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "music/tune_player.h"

struct TuneEvent {
    uint32_t tick = 0;
    uint8_t a = 0;  // key, program, controller value or first pitch-bend byte
    uint8_t b = 0;  // velocity (0 ends the note) or second pitch-bend byte
    bool operator==(const TuneEvent&) const = default;
};

struct TuneChannelEvents {
    // Indexed by TuneList: notes, programs, pitch bends, controllers 1 to 7.
    std::vector<TuneEvent> lists[tune_list_count];
    bool operator==(const TuneChannelEvents&) const = default;
    bool empty() const {
        for (const auto& list : lists)
            if (!list.empty()) return false;
        return true;
    }
};

struct TuneTempoEvent {
    uint32_t tick = 0;
    uint32_t usec_per_beat = 500000;
    uint8_t numerator = 4, denominator = 4, third = 8;
    bool operator==(const TuneTempoEvent&) const = default;
};

struct TuneData {
    uint32_t ticks_per_beat = 144;
    uint32_t length_ticks = 0;  // tick of the last event
    std::vector<TuneTempoEvent> tempo;
    TuneChannelEvents channels[tune_channel_count];
    std::vector<uint8_t> globals, patches, speech;  // each block without its size field
    // Names of the programs, by program number ("" for none). They follow the speech block in the
    // image, where the player, which walks the image by its counts, never looks.
    std::vector<std::string> program_names;
};

// Values a list's events carry: 2 for notes and pitch bends, 1 otherwise.
inline uint32_t tune_list_values(uint32_t list) {
    return list == tune_list_notes || list == tune_list_pitch_bends ? 2 : 1;
}

// "notes", "programs", "pitch bends", "controller 3" ...
std::string tune_list_name(uint32_t list);

// The latest event time over the tempo map and every list (0 for an empty tune).
uint32_t tune_last_tick(const TuneData& tune);

// The speech block for a list of texts: count, offsets from the count, zero-terminated texts.
std::vector<uint8_t> make_speech_block(const std::vector<std::string>& texts);
// The texts of a speech block, false when its table or texts run past it.
bool read_speech_block(const std::vector<uint8_t>& block, std::vector<std::string>& texts);
