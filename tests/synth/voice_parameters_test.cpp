// Voice parameter updates apply only the blocks whose parameters changed: the same settings as applying
// every block every frame.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "synth/voice.h"
#include "synth_test_support.h"

using namespace synth_test;

namespace {

TEST(VoiceParameters, ChangedBlocksOnlyGiveWhatEveryBlockGives) {
    // Routes from controllers and both LFOs into every block, the transpose included; the controllers
    // move now and then, a note starts midway, and the distortion switches mode.
    std::vector<uint8_t> patch = plain_patch();
    patch[vp_osc2_mode] = 4;  // noise: its cutoff follows the pitch
    patch[vp_distortion_mode] = 1;
    patch[vp_lfo1_mode] = lfo_sine;
    patch[vp_lfo1_mode + 3] = 100;
    patch[vp_lfo1_mode + 6] = 40;
    patch[vp_filter1_mode] = 6;
    add_route(patch, mod_source_lfo1, 90, vp_filter1_cutoff);
    add_route(patch, 1, 100, vp_transpose);
    add_route(patch, 2, 80, vp_env1_attack + 1);
    add_route(patch, 3, 120, vp_lfo1_mode + lfo_param_stride + 3);
    add_route(patch, 4, 127, vp_distortion_mode);
    add_route(patch, 5, 70, vp_osc1_mode + osc_param_stride + 4);
    RateConstants rate;
    compute_rate_constants(rate, 44100);

    std::vector<VoiceState> voices(2);
    std::vector<VoiceParams> params(2);
    for (int k = 0; k < 2; ++k) {
        std::memset(static_cast<void*>(&voices[k]), 0, sizeof(VoiceState));
        std::memset(static_cast<void*>(&params[k]), 0, sizeof(VoiceParams));
        voice_reset(voices[k], 0, 0);
        voice_note_start(voices[k], 60, 100.0f, rate);
    }
    uint8_t controllers[8] = {0, 0, 0, 0, 0, 0, 0, 127};
    for (int frame = 0; frame < 120; ++frame) {
        if (frame % 17 == 5) controllers[1 + frame % 5] = static_cast<uint8_t>((frame * 37) % 128);
        if (frame == 60) controllers[4] = 127;  // the distortion leaves mode 1
        for (int k = 0; k < 2; ++k) {
            if (frame == 70) voice_note_start(voices[k], 67, 90.0f, rate);
            if (k == 1) voices[k].parameters_current = 0;  // the reference applies every block
            voice_update_parameters(voices[k], params[k], patch.data(), controllers, rate);
            voice_step(voices[k], rate);
        }
        ASSERT_EQ(0, std::memcmp(&voices[0], &voices[1], sizeof(VoiceState))) << "frame " << frame;
    }
}

}  // namespace
