// The patch and global-parameter text formats: one "name = value" line per parameter of the
// synthesizer's patch layout (enumerated modes by name), modulation routes as
// "route velocity -> env1.amplify 82" and "polyphony = N". Compiled into the patch block and the
// global block of a tune image, and decompiled back to the same text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "synth/params.h"
#include "song/patch_units.h"

inline constexpr int32_t patch_param_count = static_cast<int32_t>(voice_param_count) + static_cast<int32_t>(channel_param_count);  // 88

struct PatchRoute {
    uint8_t source = 0;
    uint8_t amount = 64;
    uint8_t destination = 0;
    bool operator==(const PatchRoute&) const = default;
};

struct PatchData {
    uint8_t params[patch_param_count];  // voice parameters 0..58, then channel parameters 0..28
    uint8_t polyphony = 1;
    std::vector<PatchRoute> routes;
    bool operator==(const PatchData&) const = default;
};

struct GlobalData {
    uint8_t params[global_param_count];
    bool operator==(const GlobalData&) const = default;
};

// The values a parameter left out of a text gets: silent oscillators and filters off, centred pans,
// transposes, balances and chorus, unity drives, no effects, full channel volume.
PatchData default_patch();
GlobalData default_globals();

// Names as written in the texts ("osc1.mode", "channel.chorus.rate", "reverb.time").
const char* patch_param_name(int32_t index);
const char* global_param_name(int32_t index);
// A modulation destination's name ("none" for 88, a number text above it).
std::string route_destination_name(uint8_t destination);
std::string route_source_name(uint8_t source);

// Parse a whole text; `file` names it in errors ("bass.patch:12: expected ...").
// Values take units where the parameter has one (env1.attack = 12ms, lfo1.rate = 1/8, filter1.cutoff
// = 2kHz), converted at `units`' sample rate and tempo.
bool parse_patch_text(const std::string& text, const std::string& file, PatchData& out, std::string& error,
                      const UnitContext& units = UnitContext{});
bool parse_global_text(const std::string& text, const std::string& file, GlobalData& out, std::string& error,
                       const UnitContext& units = UnitContext{});

// Every parameter, grouped, with enumerated values by name and unit values as comments.
std::string patch_to_text(const PatchData& patch);
std::string global_to_text(const GlobalData& globals);

// The bytes of one patch (90 + 3 M) and back; from_bytes fails on a short or inconsistent patch.
std::vector<uint8_t> patch_to_bytes(const PatchData& patch);
bool patch_from_bytes(const uint8_t* bytes, size_t size, PatchData& out);
std::vector<uint8_t> globals_to_bytes(const GlobalData& globals);  // the 22 bytes the synthesizer reads

// The patch block: u32 offsets for programs 0..programs.size()-1, then the patches back to back.
// A program without a patch (`present` false) shares program 0's patch so every table entry is valid.
std::vector<uint8_t> build_patch_block(const std::vector<PatchData>& programs, const std::vector<bool>& present);
// The patch of `program` inside a block, false when the table or the patch run past the block.
bool patch_from_block(const uint8_t* block, size_t size, uint32_t program, PatchData& out);
// Number of table entries of a block (the first offset / 4, bounded by the block).
uint32_t patch_block_program_count(const uint8_t* block, size_t size);
