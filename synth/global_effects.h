// The master section on main_mix after all channels of a frame: reverb (from the reverb bus), global
// delay (from the delay bus, wet only), stereo DC blocker, low/high cut and the main compressor.
#pragma once

#include <cstdint>

#include "synth/compressor.h"
#include "synth/cut_filters.h"
#include "synth/dc_blocker.h"
#include "synth/mod_delay.h"
#include "synth/rate_constants.h"
#include "synth/reverb.h"

struct GlobalEffects {
    Reverb reverb;
    ModDelay delay;            // 32,768-sample lines
    StereoDcBlocker dc_blocker;
    Compressor compressor;
    CutFilters cut;
};

// Resets every block (the delay lines must be attached: mod_delay_attach with mask 32,767). The main
// compressor then outputs silence until the globals are set.
void global_effects_reset(GlobalEffects& effects);

// globals points at the 22 global parameters (GlobalParams), each 0..128: reverb 0..3, delay 4..10,
// low cut 11, high cut 12, main compressor 13..21.
void global_effects_set_parameters(GlobalEffects& effects, const float* globals, const RateConstants& rates);

// The frame's master section over the n pairs of main_mix, in place, in the fixed order. reverb_bus and
// delay_bus are read only; level_left / level_right are n floats of scratch each for the compressor.
void global_effects_process(GlobalEffects& effects, const RateConstants& rates, const float* reverb_bus,
                            const float* delay_bus, float* main_mix, float* level_left, float* level_right,
                            uint32_t n);
