/*
 * Turns six parameters into per-frame steps and factors, then advances a level through the stages
 * under the control of a gate. envelope_step does at most one stage's arithmetic per call, so a
 * stage entered at the end of one frame first acts in the next, while a gate change acts at once.
 */
#include "synth/envelope.h"

#include "synth/numeric.h"

void envelope_set_parameters(Envelope& env, const float* p) {
    // Attack 0 gives a step of 128, the full range in one frame; attack 128 gives 2^-5, or 4096
    // frames from zero.
    env.attack_step = pow2(7.0f + p[0] * -0.09375f);
    // Decay 0 gives factor 0, an immediate drop; 128 gives 1 - 2^-11.
    env.decay_factor = 1.0f - pow2(-11.0f * p[1] / 128.0f);
    env.sustain_level = p[2];
    // 64 gives factor 1 and holds the level; lower values let it fall, higher ones let it rise to
    // the ceiling.
    env.sustain_factor = pow2((p[3] - 64.0f) * 0.0019375f);
    env.release_factor = 1.0f - pow2(-11.0f * p[4] / 128.0f);
    env.gain = p[5] / 128.0f;
}

void envelope_reset(Envelope& env) { env.state = envelope_off; }

void envelope_start(Envelope& env) { env.state = envelope_attack; }

namespace {

void attack_step(Envelope& env) {
    env.level += env.attack_step;
    if (env.level >= envelope_ceiling) {
        env.level = envelope_ceiling;
        env.state = envelope_decay;
    }
}

void release_step(Envelope& env) {
    env.level *= env.release_factor;
    if (env.level <= envelope_threshold) {
        env.level = 0.0f;
        env.state = envelope_off;
    }
}

}  // namespace

void envelope_step(Envelope& env, uint32_t gate) {
    if (gate) {
        switch (env.state) {
            // A held gate restarts an envelope that has run down to off, so with sustain level 0
            // it repeats.
            case envelope_off:
            case envelope_release:
                env.state = envelope_attack;
                attack_step(env);
                break;
            case envelope_attack:
                attack_step(env);
                break;
            case envelope_decay:
                env.level *= env.decay_factor;
                // Tested before the threshold, so a decay that overshoots is lifted back to the
                // sustain level.
                if (env.sustain_level >= env.level) {
                    env.level = env.sustain_level;
                    env.state = envelope_sustain;
                } else if (env.level <= envelope_threshold) {
                    env.level = 0.0f;
                    env.state = envelope_off;
                }
                break;
            default:  // sustain
                env.level *= env.sustain_factor;
                if (env.level <= envelope_threshold) {
                    env.level = 0.0f;
                    env.state = envelope_off;
                } else if (env.level >= envelope_ceiling) {
                    env.level = envelope_ceiling;
                }
                break;
        }
    } else {
        switch (env.state) {
            case envelope_off:
                env.level = 0.0f;
                break;
            case envelope_release:
                release_step(env);
                break;
            default:  // attack, decay, sustain
                env.state = envelope_release;
                release_step(env);
                break;
        }
    }
    env.output = env.level * env.gain;
}
