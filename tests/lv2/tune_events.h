// Event lists for the plugin tests: a tune's events as the MIDI messages the tune player sends, in
// its order and at its samples; a Standard MIDI File's events as a host plays them; and renders of
// both through the plugin and through the tune player.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/lv2/lv2_host.h"
#include "song/tune_data.h"

struct TimedMessage {
    uint64_t sample;
    std::vector<uint8_t> bytes;
};

// Every event of the tune in the player's batches: per time, per channel the program change,
// controllers 1 to 7 and pitch bend (one of each per batch), then all its notes.
std::vector<TimedMessage> tune_messages(const TuneData& tune, uint32_t sample_rate);

// A format 0 or 1 file's channel messages merged over the tracks by time (at one tick in track
// order), each at the sample its tick falls on at `sample_rate` through the file's tempo map,
// rounded to nearest. Empty on a file this small reader does not take.
std::vector<TimedMessage> midi_file_messages(const std::vector<uint8_t>& file, uint32_t sample_rate);

// Renders `samples` interleaved stereo samples through the plugin, cutting the run into blocks whose
// sizes `next_block` gives, each block's events at their offsets.
std::vector<float> render_plugin(HostInstance& host, const std::vector<TimedMessage>& messages, uint64_t samples,
                                 const std::function<uint32_t()>& next_block);

// What driftwane-tune render plays, before the 16-bit conversion: the tune player at 44,100 Hz from
// play_from(0).
std::vector<float> render_player(const std::vector<uint8_t>& image, uint64_t samples);

struct Difference {
    double largest = 0.0;
    uint64_t differing = 0;  // values (one side of one sample) that are not bit-identical
    uint64_t first = 0;      // the first such value's index
};
Difference compare(const std::vector<float>& a, const std::vector<float>& b);
