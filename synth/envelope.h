// Control-rate envelope (one step per frame): attack adds, decay, sustain and release multiply.
// Levels run 0 .. 128; the output is level x gain.
#pragma once

#include <cstdint>

enum EnvelopeStage : uint32_t {
    envelope_off = 0,
    envelope_attack = 1,
    envelope_decay = 2,
    envelope_sustain = 3,
    envelope_release = 4,
};

struct Envelope {
    float output;  // level x gain, a modulation source
    uint32_t state;
    float level;
    float attack_step;
    float decay_factor;
    float sustain_level;
    float sustain_factor;
    float release_factor;
    float gain;
};

// Below this level the envelope ends (2^-13); the ceiling is 128.
inline constexpr float envelope_threshold = 0.0001220703125f;
inline constexpr float envelope_ceiling = 128.0f;

// p points at attack, decay, sustain, sustain time, release, amplify, each 0.0 .. 128.0.
void envelope_set_parameters(Envelope& env, const float* p);

// Off state; the level is kept.
void envelope_reset(Envelope& env);

// Note start: attack from the current level.
void envelope_start(Envelope& env);

// One frame; gate nonzero while the key is held.
void envelope_step(Envelope& env, uint32_t gate);
