// A bank made ready for a synthesizer off the audio thread, and its installation between blocks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "music/tune_player.h"
#include "song/bank.h"

struct SynthState;

struct BankSlot {
    Bank bank;
    std::string path;                     // the file it was compiled from; "" for a saved or built-in bank
    const char* texts[tune_text_count];   // what the tune player would hand the speech synthesizer
    BankSlot* next_retired = nullptr;     // the next replaced slot waiting to be freed
};

// Takes a playable bank (bank_is_playable) and points the texts into it.
std::unique_ptr<BankSlot> make_bank_slot(Bank bank, std::string path);

// What a channel holds across a change of bank: its program and controllers 1 to 7.
struct ChannelSettings {
    uint8_t program[16];
    uint8_t controllers[16][7];
};
void read_channel_settings(const SynthState* synth, ChannelSettings& out);
// A channel as the synthesizer starts it: program 0, controllers 1 to 6 at 0, controller 7 at 127.
ChannelSettings fresh_channel_settings();

// Re-initialises the synthesizer on the slot's bank at `sample_rate`, as the tune player's rewind
// does, then gives every channel back its program (where the bank has it) and its controllers.
// Allocates nothing: runs between blocks on the audio thread.
void install_bank(SynthState* synth, const BankSlot& slot, int32_t sample_rate, const ChannelSettings& settings);

// Samples by which the main compressor's lookahead delays the whole output (0 when it is off).
uint32_t output_latency(const SynthState* synth);
