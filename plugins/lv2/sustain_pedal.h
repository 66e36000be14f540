// The sustain pedal (controller 64), which the synthesizer does not read and a keyboard player
// expects: while a channel's pedal is down its note-offs wait; lifting the pedal sends them.
#pragma once

#include <cstdint>

struct SustainPedal {
    bool down[16];
    uint64_t waiting[16][2];  // per channel, one bit per key whose note-off waits
};

inline constexpr uint32_t pedal_events_bytes = 3 * 128 + 1;  // every key of a channel let go, and 0xFD

// Looks at one MIDI message before the synthesizer does. Returns the length of an event string
// written into `out` that must go to the synthesizer first (note-offs the pedal held back, 0xFD
// ended; 0 when there are none), and sets `consumed` when the message itself goes no further: a
// pedal message, or a note-off the pedal now holds. A key struck again while held is let go first.
// All sound off and all notes off forget what the channel held.
uint32_t sustain_pedal_filter(SustainPedal& pedal, const uint8_t* message, uint32_t size, bool& consumed,
                              uint8_t out[pedal_events_bytes]);

// Lifts every pedal and forgets what they held (the panic trigger).
void sustain_pedal_reset(SustainPedal& pedal);
