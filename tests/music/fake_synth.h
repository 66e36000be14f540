// A stand-in for the synthesizer that records what the tune player hands it: every event batch with
// the number of samples rendered before it arrived, the init/globals/texts calls, and a render
// output that is never zero, so the player's silence is told apart from synthesizer output.
#pragma once

#include <cstdint>
#include <vector>

struct FakeBatch {
    uint64_t at_sample;          // samples rendered (since the last synth_init) when it arrived
    std::vector<uint8_t> bytes;  // without the closing 0xFD
};

struct FakeSynthLog {
    int init_calls = 0;
    const uint8_t* patch_map = nullptr;
    int32_t sample_rate = 0;
    const uint8_t* globals = nullptr;
    const char* const* texts = nullptr;
    uint64_t rendered = 0;       // since the last synth_init
    uint64_t render_calls = 0;
    std::vector<FakeBatch> batches;  // since the last synth_init
};

extern FakeSynthLog fake_synth;

// Value written for sample i (counted since the last synth_init), left side; the right is its negative.
float fake_synth_value(uint64_t i);

void reset_fake_synth();
