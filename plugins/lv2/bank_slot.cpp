/*
 * Prepares a compiled bank for the synthesizer and swaps it in while keeping what each channel was
 * set to. The slot is built first, with its text pointers aimed into its own copy of the bank. The
 * channel settings are read from the running synthesizer, or taken fresh, before install_bank
 * resets it and replays them as MIDI events.
 */
#include "plugins/lv2/bank_slot.h"

#include "synth/synth.h"
#include "synth/synth_state.h"

std::unique_ptr<BankSlot> make_bank_slot(Bank bank, std::string path) {
    auto slot = std::make_unique<BankSlot>();
    slot->bank = std::move(bank);
    slot->path = std::move(path);
    // Without texts every slot reads the blank; with them, the ones past the table are absent.
    static const char blank_text[] = " ";
    // Taken from the slot's bank after the move, so the pointers refer to strings that live as
    // long as the slot.
    const std::vector<std::string>& texts = slot->bank.texts;
    for (uint32_t j = 0; j < tune_text_count; ++j)
        slot->texts[j] = texts.empty() ? blank_text : j < texts.size() ? texts[j].c_str() : nullptr;
    return slot;
}

void read_channel_settings(const SynthState* synth, ChannelSettings& out) {
    for (int32_t c = 0; c < synth_channel_count; ++c) {
        out.program[c] = synth->controller_bytes[c][controller_program];
        for (int32_t k = 0; k < 7; ++k) out.controllers[c][k] = synth->controller_bytes[c][1 + k];
    }
}

ChannelSettings fresh_channel_settings() {
    ChannelSettings settings{};
    for (auto& controllers : settings.controllers) controllers[controller_volume - 1] = 127;
    return settings;
}

void install_bank(SynthState* synth, const BankSlot& slot, int32_t sample_rate, const ChannelSettings& settings) {
    // Must come first: the comparison below relies on the controller values of a freshly started
    // synthesizer.
    synth_init(synth, slot.bank.patches.data(), sample_rate);
    synth_set_globals(synth, slot.bank.globals.data());
    speech_set_texts(synth, slot.texts);
    // Only what differs from a fresh channel is sent: a controller message on channel 16 also steers
    // the speech synthesizer, which a fresh instance must not see.
    for (uint8_t c = 0; c < synth_channel_count; ++c) {
        // Room for the worst case: 2 bytes of program change, 7 controllers of 3 bytes each and
        // the closing byte, 24 in all.
        uint8_t events[2 + 3 * 7 + 1];
        uint32_t n = 0;
        // Program 0 is where a channel starts, and a program the new bank lacks leaves the channel
        // there.
        if (settings.program[c] != 0 && bank_has_program(slot.bank, settings.program[c])) {
            events[n++] = static_cast<uint8_t>(0xC0 | c);
            events[n++] = settings.program[c];
        }
        for (uint8_t k = 0; k < 7; ++k) {
            const uint8_t value = settings.controllers[c][k] & 0x7F;
            if (value == synth->controller_bytes[c][1 + k]) continue;
            events[n++] = static_cast<uint8_t>(0xB0 | c);
            events[n++] = static_cast<uint8_t>(1 + k);
            events[n++] = value;
        }
        events[n] = 0xFD;
        synth_process_events(synth, events);
    }
}

uint32_t output_latency(const SynthState* synth) {
    const Compressor& c = synth->global_effects.compressor;
    return (c.mode_index & 4) != 0 ? 0 : static_cast<uint32_t>(c.lookahead) + 1;
}
