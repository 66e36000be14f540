// The tune image writer and reader. The writer checks what the format cannot hold (times out of
// order or beyond 24-bit deltas, values above 127, events on a channel without notes, a tick whose
// batch would overflow the player's, oversized blocks) and refuses with a sentence saying where; every
// image it keeps has also passed the tune player's own open.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "song/tune_data.h"

// Encodes a tune; false with `error` on anything the format or the player cannot take.
bool encode_tune_image(const TuneData& tune, std::vector<uint8_t>& image, std::string& error);

// Decodes an image. False when the counts run past `size` (the player's open refuses those too).
bool decode_tune_image(const uint8_t* image, size_t size, TuneData& tune, std::string& error);

// Opens the image with the real tune player at 44,100 Hz; false with "the tune player rejects the
// image" when it refuses.
bool tune_player_accepts(const std::vector<uint8_t>& image, std::string& error);
