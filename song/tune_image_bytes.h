// The one tune image writer: lays a TuneData out as the planar, delta-coded image (header, tempo map,
// sixteen channel sections, the global, patch and speech blocks) followed by the programs' names.
// It checks nothing: the tune compiler checks what the format and the player cannot take before it
// writes, and tests use the size fields to write images the player must refuse.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "song/tune_data.h"

// Size fields written instead of the blocks' real sizes (the bytes written stay the real ones).
struct TuneImageSizeFields {
    std::optional<uint32_t> globals, patches, speech;
};

std::vector<uint8_t> write_tune_image(const TuneData& tune, const TuneImageSizeFields& fields = {});

// The names section after the speech block: "DWPN", a u32 byte count, then per named program its
// number, the name's length and the name. read_program_names returns false when `bytes` holds none.
void put_program_names(std::vector<uint8_t>& out, const std::vector<std::string>& names);
bool read_program_names(const uint8_t* bytes, size_t size, std::vector<std::string>& names);

void put_u32(std::vector<uint8_t>& out, uint32_t v);
uint32_t get_u32(const uint8_t* p);
