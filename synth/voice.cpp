/*
 * Runs one synthesizer voice from key press to channel mix. A note start sets pitch, gate and
 * envelopes; the parameter update turns patch bytes and modulation into block settings; the step
 * advances envelopes and LFOs and plans a volume ramp; rendering then passes the oscillators
 * through filters, distortion and DC blocker into the channel. The step has to precede the mix,
 * which follows its ramp and stores the volume reached for the next step. Clearing
 * parameters_current makes the next update set every block again.
 */
#include "synth/voice.h"

#include <cmath>
#include <cstring>

#include "synth/modulation.h"
#include "synth/numeric.h"

// Twice the index plus the LFO number is different for each LFO: voice 5 gives 10 and 11. The
// mixing steps are reversible, so LFOs seeded at the same sample count never share a seed.
uint32_t lfo_seed(uint32_t samples_rendered, int32_t index, int32_t lfo) {
    uint32_t x = samples_rendered * 0x9E3779B9u + 2u * static_cast<uint32_t>(index) + static_cast<uint32_t>(lfo);
    // The finaliser of a well-known 32-bit hash: every input bit moves about half of the output bits.
    x ^= x >> 16;
    x *= 0x85EBCA6Bu;
    x ^= x >> 13;
    x *= 0xC2B2AE35u;
    x ^= x >> 16;
    return x;
}

void voice_reset(VoiceState& voice, uint32_t samples_rendered, int32_t index) {
    for (int i = 0; i < 3; ++i) oscillator_reset(voice.oscillators[i], oscillator_seeds[i]);
    for (int i = 0; i < 2; ++i) {
        envelope_reset(voice.envelopes[i]);
        voice_filter_reset(voice.filters[i]);
        lfo_reset(voice.lfos[i], lfo_seed(samples_rendered, index, i));
    }
    distortion_reset(voice.distortion);
    dc_blocker_reset(voice.dc_blocker);
    voice.parameters_current = 0;
}

void gather_mod_sources(const VoiceState& voice, const uint8_t* controllers, ModSourceValues& sources) {
    sources.values[mod_source_velocity] = voice.velocity;
    // Controller n goes to source slot n. Byte 0 is the program number, so the loop starts at 1.
    for (int i = 1; i <= 7; ++i) sources.values[i] = static_cast<float>(controllers[i]);
    sources.values[mod_source_envelope1] = voice.envelopes[0].output;
    sources.values[mod_source_envelope2] = voice.envelopes[1].output;
    sources.values[mod_source_lfo1] = voice.lfos[0].output;
    sources.values[mod_source_lfo2] = voice.lfos[1].output;
    // Key tracking is zero at note 48 and moves 2 per semitone: note 60 gives 24, note 36 gives
    // -24. It uses the played key, without the transpose.
    sources.key = 2.0f * static_cast<float>(voice.note - 48);
}

// Rebuilds all parameters from the patch bytes, so modulation is applied afresh and does not pile
// up from frame to frame. The blocks are then compared with the values of the previous update.
void voice_update_parameters(VoiceState& voice, VoiceParams& params, const uint8_t* patch,
                             const uint8_t* controllers, const RateConstants& rate) {
    float fresh[voice_param_count];
    bytes_to_floats(patch, fresh, voice_param_count);
    ModSourceValues sources;
    gather_mod_sources(voice, controllers, sources);
    evaluate_routes(patch, 0, voice_param_count, fresh, sources);
    // The blocks' set_parameters are functions of their parameters alone (the oscillators' of the note
    // too, which only a note start and the transpose change), so a block whose parameters are the same
    // bits as last frame's keeps its settings: the same as setting them again, without the exponentials.
    float* p = params.values;
    const bool all = voice.parameters_current == 0;
    auto changed = [&](int32_t first, int32_t count) {
        return all || std::memcmp(fresh + first, p + first, static_cast<size_t>(count) * sizeof(float)) != 0;
    };
    // Slots 0 to 2 are the oscillators, 3 and 4 the envelopes, 5 and 6 the filters, 7 and 8 the
    // LFOs, 9 the distortion.
    bool block_changed[10];
    const bool transpose_changed = changed(vp_transpose, 1);
    for (int i = 0; i < 3; ++i)
        block_changed[i] = transpose_changed || changed(vp_osc1_mode + i * osc_param_stride, osc_param_stride);
    for (int i = 0; i < 2; ++i) {
        block_changed[3 + i] = changed(vp_env1_attack + i * envelope_param_stride, envelope_param_stride);
        block_changed[5 + i] = changed(vp_filter1_mode + i * filter_param_stride, filter_param_stride);
        block_changed[7 + i] = changed(vp_lfo1_mode + i * lfo_param_stride, lfo_param_stride);
    }
    block_changed[9] = changed(vp_distortion_mode, 4);
    // Must follow every changed() call, since those compare against the old contents of p.
    std::memcpy(p, fresh, sizeof fresh);
    voice.parameters_current = 1;

    voice.transpose = p[vp_transpose] - 64.0f;
    const float note = static_cast<float>(voice.note) + voice.transpose;
    // Set before oscillator_set_parameters runs below, because its result depends on the note.
    for (Oscillator& osc : voice.oscillators) osc.note = note;
    voice.filter_routing = round_to_int32(p[vp_filter_routing]);
    voice.key_sync_mode = round_to_int32(p[vp_key_sync_mode]);
    // Equal-power panning: the squares of both gains add up to 1. Pan 64 gives 0.707 on each side
    // and pan 0 gives left only. Values outside 0 to 128 would take the root of a negative number.
    voice.pan_left = std::sqrt(1.0f - p[vp_pan] / 128.0f);
    voice.pan_right = std::sqrt(p[vp_pan] / 128.0f);
    filter_balance_gains(p[vp_filter_balance], voice.filter1_gain, voice.filter2_gain);
    for (int i = 0; i < 3; ++i)
        if (block_changed[i])
            oscillator_set_parameters(voice.oscillators[i], p + vp_osc1_mode + i * osc_param_stride, rate);
    for (int i = 0; i < 2; ++i)
        if (block_changed[3 + i]) envelope_set_parameters(voice.envelopes[i], p + vp_env1_attack + i * envelope_param_stride);
    for (int i = 0; i < 2; ++i)
        if (block_changed[5 + i])
            voice_filter_set_parameters(voice.filters[i], p + vp_filter1_mode + i * filter_param_stride, rate);
    for (int i = 0; i < 2; ++i)
        if (block_changed[7 + i]) lfo_set_parameters(voice.lfos[i], p + vp_lfo1_mode + i * lfo_param_stride);
    if (block_changed[9]) distortion_set_parameters(voice.distortion, p + vp_distortion_mode, rate);
}

void voice_note_start(VoiceState& voice, int32_t key, float velocity, const RateConstants& rate) {
    voice.note = key;
    // The key can change while all parameter bits stay the same, so the comparison alone would
    // miss it.
    voice.parameters_current = 0;
    // The transpose, like the key sync mode below, is the one left by the last parameter update.
    const float note = static_cast<float>(key) + voice.transpose;
    for (Oscillator& osc : voice.oscillators) osc.note = note;
    voice.velocity = velocity;
    voice.gate = 1;
    for (Envelope& env : voice.envelopes) envelope_start(env);
    // Mode 0 lets the oscillators run on, any other mode restarts their phases, and 2 also clears
    // levels, filters and distortion so that nothing of the previous note carries over.
    if (voice.key_sync_mode != 0) {
        for (Oscillator& osc : voice.oscillators) osc.phase = 0;
        if (voice.key_sync_mode == 2) {
            for (Envelope& env : voice.envelopes) env.level = 0.0f;
            // Makes the next volume ramp rise from silence; in the other modes it continues from
            // the volume the voice had.
            voice.current_volume = 0.0f;
            for (int i = 0; i < 3; ++i) oscillator_reset(voice.oscillators[i], oscillator_seeds[i]);
            for (VoiceFilter& filter : voice.filters) voice_filter_reset(filter);
            distortion_reset(voice.distortion);
        }
    }
    for (Oscillator& osc : voice.oscillators) oscillator_update_increment(osc, rate);
    for (Lfo& lfo : voice.lfos) lfo_key_on(lfo);
    dc_blocker_reset(voice.dc_blocker);
}

void voice_step(VoiceState& voice, const RateConstants& rate) {
    envelope_step(voice.envelopes[0], voice.gate);
    envelope_step(voice.envelopes[1], voice.gate);
    lfo_step(voice.lfos[0]);
    lfo_step(voice.lfos[1]);
    // Spreads the change in volume over one frame. With an envelope output of 64, a current volume
    // of 0.25 and 128 samples, the step is (0.5 - 0.25) / 128, about 0.002.
    voice.volume_step = (voice.envelopes[0].output / 128.0f - voice.current_volume) * rate.frame_reciprocal;
}

void voice_render_sources(VoiceState& voice, float* buffer, uint32_t n, const float* aux_a, const float* aux_b) {
    std::memset(buffer, 0, n * sizeof(float));
    // All oscillators work in turn on the same buffer, hence the clearing first.
    for (Oscillator& osc : voice.oscillators) oscillator_render(osc, buffer, n, aux_a, aux_b);
}

void voice_mix(VoiceState& voice, const float* buffer, float* channel, uint32_t n) {
    // Every rendered voice adds 2^-18 per side and sample; the DC blockers downstream remove it.
    float volume = voice.current_volume;
    const float step = voice.volume_step;
    const float left = voice.pan_left;
    const float right = voice.pan_right;
    for (uint32_t i = 0; i < n; ++i) {
        const float y = buffer[i] * volume;
        volume += step;
        channel[2 * i] += y * left + denormal_offset;
        channel[2 * i + 1] += y * right + denormal_offset;
    }
    // Keeps the volume actually reached, so the next voice_step aims from there and rounding in
    // the ramp does not build up.
    voice.current_volume = volume;
}

// Only the low three bits of the mode select the oscillator type; the aux types are the highest
// values.
bool voice_reads_buses(const VoiceState& voice) {
    for (const Oscillator& osc : voice.oscillators)
        if ((osc.mode & 7) >= osc_aux_a) return true;
    return false;
}

void voice_render(VoiceState& voice, const VoiceBuffers& buffers, uint32_t n, const RateConstants& rate) {
    float* b = buffers.voice;
    voice_render_sources(voice, b, n, buffers.aux_a, buffers.aux_b);
    voice_filters_process(voice.filters[0], voice.filters[1], voice.filter_routing, voice.filter1_gain,
                          voice.filter2_gain, b, buffers.second, n);
    distortion_process(voice.distortion, b, n);
    // Runs after the distortion, which can introduce an offset of its own, and before the pan and
    // volume ramp.
    dc_blocker_process(voice.dc_blocker, rate.dc_pole, b, n);
    voice_mix(voice, b, buffers.channel, n);
}
