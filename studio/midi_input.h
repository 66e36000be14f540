// A MIDI keyboard for the studio: notes and controllers from a JACK MIDI input port, or from an ALSA
// sequencer port where no JACK server runs, queued for the audio fill without locks or allocation.
// The port is "driftwane-tune:keys" (JACK) or the client "driftwane-tune" (ALSA); `connect_from`
// names a port to connect it to at once (jack_lsp or aconnect -l list them).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct MidiEvent {
    uint8_t bytes[3];
    uint8_t size;         // 2 or 3
    int64_t arrival_ns;   // steady clock, when the event reached the port
};

struct MidiInput;

struct MidiInputDeleter {
    void operator()(MidiInput* input) const;
};
using MidiInputHandle = std::unique_ptr<MidiInput, MidiInputDeleter>;

// Opens the port; null with `error` when neither JACK nor ALSA can give one. `description` says which.
MidiInputHandle midi_input_open(const std::string& connect_from, std::string& description, std::string& error);
// The next channel event (notes, controllers, program changes, pitch bends) in arrival order; false
// when none waits. One reader (the audio fill); never blocks or allocates.
bool midi_input_next(MidiInput& input, MidiEvent& event);
// The steady clock in nanoseconds, the one arrival_ns is on.
int64_t midi_clock_ns();
