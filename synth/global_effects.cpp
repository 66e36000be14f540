/*
 * Runs the master section: the reverb and delay buses feed the main mix, which is then processed
 * in place as a whole. Reverb and delay come first so that the DC blocker, cut filters and
 * compressor act on their output too.
 */
#include "synth/global_effects.h"

#include "synth/params.h"

void global_effects_reset(GlobalEffects& effects) {
    reverb_reset(effects.reverb);
    mod_delay_reset(effects.delay);
    stereo_dc_blocker_reset(effects.dc_blocker);
    compressor_reset(effects.compressor);
    cut_filters_reset(effects.cut);
}

void global_effects_set_parameters(GlobalEffects& effects, const float* globals, const RateConstants& rates) {
    // Each gp_ constant is the offset of a block's first parameter, so the layout of globals must
    // match what that block reads from there on.
    reverb_set_parameters(effects.reverb, globals + gp_reverb_time, rates);
    mod_delay_set_parameters(effects.delay, globals + gp_delay_amount, rates);
    compressor_set_parameters(effects.compressor, globals + gp_compressor_mode);
    cut_filters_set_parameters(effects.cut, globals + gp_low_cut);
}

void global_effects_process(GlobalEffects& effects, const RateConstants& rates, const float* reverb_bus,
                            const float* delay_bus, float* main_mix, float* level_left, float* level_right,
                            uint32_t n) {
    reverb_process(effects.reverb, reverb_bus, main_mix, n);
    mod_delay_process_mono_in(effects.delay, delay_bus, main_mix, n);
    stereo_dc_blocker_process(effects.dc_blocker, rates.dc_pole, main_mix, n);
    cut_filters_process(effects.cut, main_mix, n);
    // synth_render_frame passes its two voice buffers as level_left and level_right, once the
    // voices are done with them.
    compressor_process(effects.compressor, main_mix, n, level_left, level_right);
}
