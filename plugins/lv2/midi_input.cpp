#include "plugins/lv2/midi_input.h"

#include "song/bank.h"

namespace {

// Data bytes each channel message kind carries, by the high nibble 0x8 to 0xE.
constexpr uint32_t data_bytes[7] = {2, 2, 2, 2, 1, 1, 2};

bool controller_is_read(uint8_t controller) {
    return (controller >= 1 && controller <= 7) || controller == 120 || controller >= 123;
}

}  // namespace

uint32_t midi_to_synth_events(const uint8_t* message, uint32_t size, const Bank& bank, uint8_t out[midi_event_bytes]) {
    if (size == 0 || message[0] < 0x80 || message[0] >= 0xF0) return 0;
    const uint8_t status = message[0];
    const uint32_t kind = status >> 4;
    const uint32_t n = data_bytes[kind - 8];
    if (size < 1 + n) return 0;
    for (uint32_t i = 1; i <= n; ++i)
        if (message[i] & 0x80) return 0;
    switch (kind) {
        case 0xA:  // key pressure and channel pressure have no effect on the synthesizer
        case 0xD:
            return 0;
        case 0xB:
            if (!controller_is_read(message[1])) return 0;
            break;
        case 0xC:
            if (!bank_has_program(bank, message[1])) return 0;
            break;
        default:
            break;
    }
    out[0] = status;
    for (uint32_t i = 1; i <= n; ++i) out[i] = message[i];
    out[1 + n] = 0xFD;
    return 2 + n;
}
