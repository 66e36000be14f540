// Layout of the patch block and of the global parameter block, and the float parameter sets built
// from them at every frame start. Every parameter is one unsigned byte (0 to 127) that becomes a float
// of the same value; modulation may move it anywhere in 0.0 .. 128.0 before a block maps it.
#pragma once

#include <cstdint>

// Voice parameters, patch bytes 0 to 58 (modulation destinations 0 to 58).
enum VoiceParam : int32_t {
    vp_pan = 0,             // left gain sqrt(1 - p/128), right gain sqrt(p/128)
    vp_transpose = 1,       // p - 64 semitones, added to the key for all oscillators
    vp_osc1_mode = 2,       // int(p) & 7: off, tri/saw, pulse, sine, noise, FM sine, aux A, aux B
    vp_osc1_ring = 3,       // int(p) bit 0: multiply into the buffer
    vp_osc1_transpose = 4,  // p - 64 semitones
    vp_osc1_detune = 5,     // (p - 64) / 128 semitones
    vp_osc1_color = 6,      // break point / pulse width / noise damping
    vp_osc1_volume = 7,     // p / 128
    vp_osc2_mode = 8,       // oscillator 2: 8 to 13, as 2 to 7
    vp_osc3_mode = 14,      // oscillator 3: 14 to 19, as 2 to 7
    vp_filter1_mode = 20,   // int(p) & 7: off, LP, BP, HP, notch, all, ladder LP, ladder HP
    vp_filter1_cutoff = 21,
    vp_filter1_resonance = 22,
    vp_filter2_mode = 23,   // filter 2: 23 to 25, as 20 to 22
    vp_filter_routing = 26, // int(p): 0 filter 1 only, 2 parallel, other values serial
    vp_filter_balance = 27,
    vp_distortion_mode = 28,   // int(p): 0 off, 1 overdrive, 2 clip, 3 crusher, 4 decimator, 5-11 filter
    vp_distortion_drive = 29,  // input gain 2^((p - 32) / 16)
    vp_distortion_x = 30,      // level / rate / cutoff by mode
    vp_distortion_y = 31,      // bias / mask / resonance by mode
    vp_env1_attack = 32,
    vp_env1_decay = 33,
    vp_env1_sustain = 34,
    vp_env1_sustain_time = 35,
    vp_env1_release = 36,
    vp_env1_amplify = 37,
    vp_env2_attack = 38,    // envelope 2: 38 to 43, as 32 to 37
    vp_lfo1_mode = 44,
    vp_lfo1_key_sync = 45,
    vp_lfo1_envelope_mode = 46,
    vp_lfo1_rate = 47,
    vp_lfo1_phase = 48,
    vp_lfo1_polarity = 49,
    vp_lfo1_amplify = 50,
    vp_lfo2_mode = 51,      // LFO 2: 51 to 57, as 44 to 50
    vp_key_sync_mode = 58,  // int(p): 0 none, 1 restart oscillator phases, 2 restart everything
    voice_param_count = 59,
};

// Offsets inside one oscillator's group of six, one envelope's group of six, one LFO's group of seven,
// one filter's group of three and one distortion's group of four.
inline constexpr int32_t osc_param_stride = 6;
inline constexpr int32_t filter_param_stride = 3;
inline constexpr int32_t envelope_param_stride = 6;
inline constexpr int32_t lfo_param_stride = 7;

// Channel parameters, patch bytes 59 to 87 (modulation destination = 59 + index).
enum ChannelParam : int32_t {
    cp_volume = 0,          // V = 0.6 * p / 128
    cp_aux_a_receive = 1,   // p / 128
    cp_aux_b_receive = 2,   // p / 128
    cp_aux_a_send = 3,      // 0.6 * p / 128
    cp_aux_b_send = 4,      // 0.6 * p / 128
    cp_reverb_send = 5,     // V * 0.6 * p / 128
    cp_delay_send = 6,      // V * 0.6 * p / 128
    cp_effect_order = 7,    // int(p): 0 distortion before chorus, otherwise chorus first
    cp_bass_boost = 8,      // int(p) = 0 off, otherwise shelf gain A = 2^(p/128)
    cp_distortion_mode = 9, // 9 to 12: as voice parameters 28 to 31
    cp_distortion_drive = 10,
    cp_distortion_x = 11,
    cp_distortion_y = 12,
    cp_chorus_amount = 13,  // 13 to 19: modulated delay amount, feedback, delay L, delay R, rate, depth, phase
    cp_chorus_feedback = 14,
    cp_chorus_delay_left = 15,
    cp_chorus_delay_right = 16,
    cp_chorus_rate = 17,
    cp_chorus_depth = 18,
    cp_chorus_phase = 19,
    cp_compressor_mode = 20,  // 20 to 28: mode, stereo, auto gain, lookahead, threshold, ratio, attack,
    cp_compressor_stereo = 21,  //          release, output gain
    cp_compressor_auto_gain = 22,
    cp_compressor_lookahead = 23,
    cp_compressor_threshold = 24,
    cp_compressor_ratio = 25,
    cp_compressor_attack = 26,
    cp_compressor_release = 27,
    cp_compressor_output_gain = 28,
    channel_param_count = 29,
};

// Global parameters: the first 22 bytes of the global block (the stored tune supplies 23).
enum GlobalParam : int32_t {
    gp_reverb_time = 0,
    gp_reverb_damping = 1,
    gp_reverb_low_cut = 2,
    gp_reverb_volume = 3,
    gp_delay_amount = 4,    // 4 to 10: as channel parameters 13 to 19, delays in units of 248 samples
    gp_delay_feedback = 5,
    gp_delay_left = 6,
    gp_delay_right = 7,
    gp_delay_rate = 8,
    gp_delay_depth = 9,
    gp_delay_phase = 10,
    gp_low_cut = 11,        // coefficient ((p + 1) / 128)^2
    gp_high_cut = 12,       // coefficient ((p + 1) / 128)^2; 1.0 bypasses
    gp_compressor_mode = 13,  // 13 to 21: as channel parameters 20 to 28
    gp_compressor_stereo = 14,
    gp_compressor_auto_gain = 15,
    gp_compressor_lookahead = 16,
    gp_compressor_threshold = 17,
    gp_compressor_ratio = 18,
    gp_compressor_attack = 19,
    gp_compressor_release = 20,
    gp_compressor_output_gain = 21,
    global_param_count = 22,
};

struct VoiceParams {
    float values[voice_param_count];
};

struct ChannelParams {
    float values[channel_param_count];
};

struct GlobalParams {
    float values[global_param_count];
};

// Patch: 59 voice bytes, 29 channel bytes, polyphony, route count M, then M routes of 3 bytes.
inline constexpr int32_t patch_channel_params_offset = 59;
inline constexpr int32_t patch_polyphony_offset = 88;
inline constexpr int32_t patch_route_count_offset = 89;
inline constexpr int32_t patch_routes_offset = 90;

// Modulation destinations: 0..58 voice parameters, 59..87 channel parameters, 88 and above nothing.
inline constexpr int32_t mod_destination_channel_base = 59;
inline constexpr int32_t mod_destination_end = 88;

// Modulation sources of a route.
enum ModSource : int32_t {
    mod_source_velocity = 0,  // 1 to 7: the channel's controller of that number
    mod_source_envelope1 = 8,
    mod_source_envelope2 = 9,
    mod_source_lfo1 = 10,
    mod_source_lfo2 = 11,
    mod_source_key = 12,      // 12 and above: 2 * (key - 48)
};

// One modulation route as stored in the patch: adds source * (amount - 64) / 64 to the destination.
struct ModRoute {
    uint8_t source;
    uint8_t amount;
    uint8_t destination;
};
static_assert(sizeof(ModRoute) == 3);
