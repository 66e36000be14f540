/*
 * Holds back note-offs while a channel's pedal is down and hands them out later as an event
 * string. The filter keeps one bit per channel and key: a note-off under the pedal sets it, and
 * lifting the pedal or striking the key again clears it and emits the note-off. The caller plays
 * the returned string before the message itself.
 */
#include "plugins/lv2/sustain_pedal.h"

#include <cstring>

namespace {

constexpr uint8_t sustain_controller = 64;

bool held(const SustainPedal& pedal, uint32_t channel, uint32_t key) {
    // Key 70 lives in word 70 >> 6 = 1 at bit 70 & 63 = 6.
    return (pedal.waiting[channel][key >> 6] >> (key & 63)) & 1;
}

void set_held(SustainPedal& pedal, uint32_t channel, uint32_t key, bool on) {
    const uint64_t bit = uint64_t{1} << (key & 63);
    pedal.waiting[channel][key >> 6] = on ? pedal.waiting[channel][key >> 6] | bit : pedal.waiting[channel][key >> 6] & ~bit;
}

}  // namespace

uint32_t sustain_pedal_filter(SustainPedal& pedal, const uint8_t* message, uint32_t size, bool& consumed,
                              uint8_t out[pedal_events_bytes]) {
    consumed = false;
    // Two-byte messages such as program changes leave here unconsumed.
    if (size < 3 || message[0] < 0x80 || message[0] >= 0xF0 || (message[1] | message[2]) & 0x80) return 0;
    const uint32_t kind = message[0] >> 4, channel = message[0] & 0x0F, key = message[1];
    uint32_t n = 0;
    auto let_go = [&](uint32_t k) {
        out[n++] = static_cast<uint8_t>(0x80 | channel);
        out[n++] = static_cast<uint8_t>(k);
        out[n++] = 0;
        set_held(pedal, channel, k, false);
    };
    if (kind == 0xB && message[1] == sustain_controller) {
        consumed = true;
        const bool down = message[2] >= 64;
        if (pedal.down[channel] && !down)
            for (uint32_t k = 0; k < 128; ++k)
                if (held(pedal, channel, k)) let_go(k);
        pedal.down[channel] = down;
    } else if (kind == 0xB && (message[1] == 120 || message[1] >= 123)) {
        std::memset(pedal.waiting[channel], 0, sizeof pedal.waiting[channel]);
    } else if ((kind == 0x8 || (kind == 0x9 && message[2] == 0)) && pedal.down[channel]) {
        consumed = true;
        set_held(pedal, channel, key, true);
    } else if (kind == 0x9 && held(pedal, channel, key)) {
        let_go(key);
    }
    if (n) out[n++] = 0xFD;
    return n;
}

// Pedals count as up until their next controller 64 message.
void sustain_pedal_reset(SustainPedal& pedal) { std::memset(&pedal, 0, sizeof pedal); }
