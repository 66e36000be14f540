// Standard MIDI Files and tunes. Export writes format 1 (a tempo track, then one track per channel
// with notes) or format 0; import reads formats 0 and 1: notes, program changes, controllers 1 to 7,
// pitch bend, tempo and time signature. Everything else is skipped, with one warning line per kind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/tune/tune_data.h"

// False when the tune cannot be written as a MIDI file (ticks per beat above 32,767, a time-signature
// denominator that is not a power of two, more than 268,435,455 ticks between two events of a track).
bool tune_to_midi(const TuneData& tune, int format, std::vector<uint8_t>& file, std::string& error);

// Fills the tempo map, ticks per beat, length and the channel lists of `tune` (the blocks are left as
// they are). False with a description of the damage for a file that is not a well-formed format 0
// or 1 file. Warnings name what was skipped and how often.
bool midi_to_tune(const std::vector<uint8_t>& file, TuneData& tune, std::vector<std::string>& warnings,
                  std::string& error);
