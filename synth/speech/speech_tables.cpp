// The element table (decoded from its stored form) and the phoneme table.
#include "synth/speech/speech_internal.h"

float speech_elements[speech_element_count][speech_parameter_count];

namespace {

bool decode_element_table() {
    const uint8_t* scales = speech_element_stored;
    const uint8_t* deltas = speech_element_stored + speech_parameter_count;
    // One running sum over the whole delta stream: each parameter's first delta is taken against the
    // previous parameter's last value, which keeps every delta within a signed byte.
    int sum = 0;
    for (int p = 0; p < speech_parameter_count; ++p) {
        for (int e = 0; e < speech_element_count; ++e) {
            sum += static_cast<int8_t>(*deltas++);
            speech_elements[e][p] = static_cast<float>(sum * scales[p]);
        }
    }
    return true;
}

}  // namespace

void speech_build_element_table() {
    // Decoded on the first call only: every instance shares the table, and an instance being set up
    // must not rewrite it under another one that is rendering.
    static const bool built = decode_element_table();
    (void)built;
}

constexpr uint8_t end = 0xFF;

const SpeechPhoneme speech_phonemes[speech_phoneme_count] = {
    {{'s', 'i', 'l', 0}, {50, end, end, end}},
    {{'n', 'g', 0, 0}, {38, end, end, end}},
    {{'t', 'h', 0, 0}, {57, end, end, end}},
    {{'s', 'h', 0, 0}, {55, end, end, end}},
    {{'d', 'h', 0, 0}, {12, 51, 13, end}},
    {{'z', 'h', 0, 0}, {67, 51, 67, end}},
    {{'c', 'h', 0, 0}, {9, 10, end, end}},
    {{'i', 'h', 0, 0}, {25, end, end, end}},
    {{'e', 'h', 0, 0}, {16, end, end, end}},
    {{'a', 'e', 0, 0}, {1, end, end, end}},
    {{'a', 'h', 0, 0}, {60, end, end, end}},
    {{'o', 'h', 0, 0}, {39, end, end, end}},
    {{'u', 'h', 0, 0}, {42, end, end, end}},
    {{'a', 'x', 0, 0}, {0, end, end, end}},
    {{'i', 'y', 0, 0}, {17, end, end, end}},
    {{'e', 'r', 0, 0}, {19, end, end, end}},
    {{'a', 'a', 0, 0}, {4, end, end, end}},
    {{'a', 'o', 0, 0}, {5, end, end, end}},
    {{'u', 'w', 0, 0}, {61, end, end, end}},
    {{'e', 'y', 0, 0}, {2, 25, end, end}},
    {{'a', 'y', 0, 0}, {28, 25, end, end}},
    {{'o', 'y', 0, 0}, {41, 25, end, end}},
    {{'a', 'w', 0, 0}, {45, 46, end, end}},
    {{'o', 'w', 0, 0}, {40, 46, end, end}},
    {{'i', 'a', 0, 0}, {26, 27, end, end}},
    {{'e', 'a', 0, 0}, {3, 27, end, end}},
    {{'u', 'a', 0, 0}, {43, 27, end, end}},
    {{'l', 'l', 0, 0}, {35, end, end, end}},
    {{'w', 'h', 0, 0}, {63, end, end, end}},
    {{'i', 'x', 0, 0}, {0, end, end, end}},
    {{'e', 'l', 0, 0}, {34, end, end, end}},
    {{'r', 'x', 0, 0}, {53, end, end, end}},
    {{'h', 0, 0, 0}, {24, end, end, end}},
    {{'p', 0, 0, 0}, {47, 48, 49, end}},
    {{'t', 0, 0, 0}, {56, 58, 59, end}},
    {{'k', 0, 0, 0}, {31, 32, 33, end}},
    {{'b', 0, 0, 0}, {6, 7, 8, end}},
    {{'d', 0, 0, 0}, {11, 14, 15, end}},
    {{'g', 0, 0, 0}, {21, 22, 23, end}},
    {{'m', 0, 0, 0}, {36, end, end, end}},
    {{'n', 0, 0, 0}, {37, end, end, end}},
    {{'f', 0, 0, 0}, {20, end, end, end}},
    {{'s', 0, 0, 0}, {54, end, end, end}},
    {{'v', 0, 0, 0}, {62, 51, 62, end}},
    {{'z', 0, 0, 0}, {66, 51, 68, end}},
    {{'l', 0, 0, 0}, {34, end, end, end}},
    {{'r', 0, 0, 0}, {52, end, end, end}},
    {{'w', 0, 0, 0}, {63, end, end, end}},
    {{'q', 0, 0, 0}, {51, end, end, end}},
    {{'y', 0, 0, 0}, {65, end, end, end}},
    {{'j', 0, 0, 0}, {29, 30, 51, 30}},
    {{' ', 0, 0, 0}, {18, end, end, end}},  // the blank: never matched, used for pauses and text ends
};
