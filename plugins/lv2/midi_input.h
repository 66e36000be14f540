// MIDI messages from the host as the synthesizer's event strings: what the tune's events can say
// (notes, program changes, controllers 1 to 7, pitch bend) plus the channel-mode messages all sound
// off and all notes off. Everything else has no effect.
#pragma once

#include <cstdint>

struct Bank;

// Longest event string one message becomes, terminator included.
inline constexpr uint32_t midi_event_bytes = 4;

// Writes the event string for one message into `out` and returns its length with the terminator
// 0xFD, or 0 when the message is dropped: system messages (a reset would leave the synthesizer without
// its global settings), controllers the synthesizer does not read, a program the bank does not have,
// and a message cut short.
uint32_t midi_to_synth_events(const uint8_t* message, uint32_t size, const Bank& bank, uint8_t out[midi_event_bytes]);
