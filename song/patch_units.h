// Patch and global values in the units musicians think in: times in ms or s, rates in Hz or note
// lengths, levels in dB, pitch in semitones (st) and cents (ct), cutoff in Hz. A unit value becomes
// the stored byte whose sound is nearest to it, computed with the synthesizer's own blocks at the
// song's sample rate (and tempo, for note lengths); a value no byte reaches names the reachable range.
#pragma once

#include <cstdint>
#include <string>

struct UnitContext {
    uint32_t sample_rate = 44100;
    uint32_t usec_per_beat = 480000;  // for note lengths ("1/8", "1/8.", "1/8t")
};

enum class UnitResult { plain, converted, refused };

// `global` selects the global block. `plain` when the token is a bare number or name (the caller
// reads it), `converted` with `raw` set, `refused` with `error` ("... reaches 2.9 ms to 11.1 s").
UnitResult parse_unit_value(bool global, int32_t index, const std::string& token, const UnitContext& context,
                            uint8_t& raw, std::string& error);

// What a stored byte means in the parameter's unit ("45.3 ms", "-6.0 dB", "+12 st", "1.85 kHz"), or
// "" for a parameter without one.
std::string unit_value_text(bool global, int32_t index, uint8_t raw, const UnitContext& context);

// The same meaning as a number in the unit's base (seconds, Hz, dB, semitones, cents, samples for
// nothing): false for a parameter without a unit or a raw value above 127. For tests and tables.
bool unit_value(bool global, int32_t index, uint8_t raw, const UnitContext& context, double& value);
