// Which channels sound: solo and mute as in a mixer. A muted channel plays on behind its fader
// (synth_set_channel_gain), so unmuting it mid-song sounds right and the others sound as in the mix.
#pragma once

#include <cstdint>
#include <string>

#include "song/tune_data.h"

// "1,3,16" (channels 1 to 16) into a mask with bit c for channel c + 1.
bool parse_channel_list(const std::string& text, uint16_t& mask, std::string& error);
// The mask of channels that stay silent for --solo and --mute (solo wins over mute).
uint16_t muted_channels(uint16_t solo, uint16_t mute);
// The channels of a tune that play notes (bit c for channel c + 1).
uint16_t sounding_channels(const TuneData& tune);

// "A-B" or "A" (bars from 0, B included) into bars A and B.
bool parse_bar_range(const std::string& text, uint32_t& first, uint32_t& last, std::string& error);
