// Standard MIDI Files and tunes. Export writes format 1 (a tempo track, then one track per channel
// with notes, named after its program, with a program-name event at each program change) or format 0; import reads formats 0 and 1: notes, program changes, controllers 1 to 7,
// pitch bend, tempo and time signature. Everything else is skipped, with one warning line per kind.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "song/tune_data.h"

// False when the tune cannot be written as a MIDI file (ticks per beat above 32,767, a time-signature
// denominator that is not a power of two, more than 268,435,455 ticks between two events of a track).
bool tune_to_midi(const TuneData& tune, int format, std::vector<uint8_t>& file, std::string& error);

// Fills the tempo map, ticks per beat, length and the channel lists of `tune` (the blocks are left as
// they are). False with a description of the damage for a file that is not a well-formed format 0
// or 1 file. Warnings name what was skipped and how often.
struct MidiImportOptions {
    // The file's channel (0 to 15) that becomes the speech channel 16, or -1 for none: then the
    // file's channel 16 moves to a channel the file leaves free.
    int speech_channel = 15;
    std::map<int, int> program_map;  // program in the file -> program of the patch folder
};

bool midi_to_tune(const std::vector<uint8_t>& file, TuneData& tune, std::vector<std::string>& warnings,
                  std::string& error, const MidiImportOptions& options = MidiImportOptions{});

// A program map: lines "FROM TO" (also "FROM -> TO" or "FROM = TO"), programs 0 to 127, '#' comments.
bool read_program_map(const std::string& path, std::map<int, int>& map, std::string& error);
