/*
 * Turns a channel's parameters into gains and module settings, then carries one block of stereo
 * audio from the aux buses through the effects and out to the shared buses. Receive, effects and
 * send work on the same buffer and must run in that order, since each step builds on what the
 * previous one left there. Strips add into the same aux buses they read from, so the order in
 * which channels run decides what each one picks up.
 */
#include "synth/channel_strip.h"

#include <bit>
#include <cstring>

#include "synth/numeric.h"

// Wipes the compressor's settings along with its state, so channel_strip_set_parameters has to run
// before the strip passes sound again. The gains and the effect order stay as they were.
void channel_strip_reset(ChannelState& channel) {
    distortion_reset(channel.distortion);
    mod_delay_reset(channel.chorus);
    compressor_reset(channel.compressor);
    stereo_dc_blocker_reset(channel.first_dc_blocker);
    stereo_dc_blocker_reset(channel.second_dc_blocker);
}

void channel_strip_set_parameters(ChannelState& channel, const float* p, const RateConstants& rates) {
    const float volume = 0.6f * p[0] / 128.0f;
    channel.volume = volume;
    channel.aux_a_receive = p[1] / 128.0f;
    channel.aux_b_receive = p[2] / 128.0f;
    channel.aux_a_send = 0.6f * p[3] / 128.0f;
    channel.aux_b_send = 0.6f * p[4] / 128.0f;
    // These two sends follow the volume: with p[0] and p[5] both at 128 the reverb gain is 0.6 *
    // 0.6 = 0.36, and volume 0 silences them. The aux sends above keep feeding their buses at
    // volume 0.
    channel.reverb_send = volume * 0.6f * p[5] / 128.0f;
    channel.delay_send = volume * 0.6f * p[6] / 128.0f;
    channel.effect_order = round_to_int32(p[7]);
    distortion_set_parameters(channel.distortion, p + 9, rates);
    mod_delay_set_parameters(channel.chorus, p + 13, rates);
    compressor_set_parameters(channel.compressor, p + 20);
    bass_boost_set_parameters(channel.bass_boost, p[8], rates);
}

namespace {

// Gains are tested by their bits: only +0.0 skips a step.
inline bool active(float gain) { return std::bit_cast<uint32_t>(gain) != 0; }

typedef float v4sf __attribute__((vector_size(16)));

// Four values at a time; each is the plain product and sum, so the results are the same.
void add_stereo(float* to, const float* from, float gain, uint32_t n) {
    const v4sf g = {gain, gain, gain, gain};
    uint32_t i = 0;
    // The bound counts floats, not pairs: n = 3 means 6 floats, four handled here and two by the
    // scalar loop below.
    for (; i + 4 <= 2 * n; i += 4) {
        v4sf t, f;
        // Copying through memcpy lets the buffers have any float alignment, where a direct vector
        // access would assume 16 bytes.
        std::memcpy(&t, to + i, sizeof t);
        std::memcpy(&f, from + i, sizeof f);
        t += f * g;
        std::memcpy(to + i, &t, sizeof t);
    }
    for (; i < 2 * n; ++i) to[i] += from[i] * gain;
}

void send_mono(float* bus, const float* pairs, float gain, uint32_t n) {
    const v4sf g = {gain, gain, gain, gain};
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        v4sf a, b, t;
        std::memcpy(&a, pairs + 2 * i, sizeof a);
        std::memcpy(&b, pairs + 2 * i + 4, sizeof b);
        std::memcpy(&t, bus + i, sizeof t);
        // The first shuffle gathers four left samples and the second their right partners. The sum
        // is not halved, so identical sides arrive at twice their level times the gain.
        t += (__builtin_shufflevector(a, b, 0, 2, 4, 6) + __builtin_shufflevector(a, b, 1, 3, 5, 7)) * g;
        std::memcpy(bus + i, &t, sizeof t);
    }
    for (; i < n; ++i) bus[i] += (pairs[2 * i] + pairs[2 * i + 1]) * gain;
}

}  // namespace

bool channel_strip_reads_aux(const ChannelState& channel) {
    return active(channel.aux_a_receive) || active(channel.aux_b_receive);
}

bool channel_strip_sends_aux(const ChannelState& channel) {
    return active(channel.aux_a_send) || active(channel.aux_b_send);
}

void channel_strip_receive(const ChannelState& channel, float* b, const ChannelBuses& buses, uint32_t n) {
    if (active(channel.aux_a_receive)) add_stereo(b, buses.aux_a_bus, channel.aux_a_receive, n);
    if (active(channel.aux_b_receive)) add_stereo(b, buses.aux_b_bus, channel.aux_b_receive, n);
}

void channel_strip_effects(ChannelState& channel, const RateConstants& rates, float* b, float* level_left,
                           float* level_right, uint32_t n) {
    // Comes before the compressor because a constant offset would count as level in its detectors.
    stereo_dc_blocker_process(channel.first_dc_blocker, rates.dc_pole, b, n);
    compressor_process(channel.compressor, b, n, level_left, level_right);
    bass_boost_process(channel.bass_boost, b, n);
    // In both orders the second DC blocker directly follows the distortion; only the chorus
    // changes place.
    if (channel.effect_order == 0) {
        distortion_process_stereo(channel.distortion, b, n);
        stereo_dc_blocker_process(channel.second_dc_blocker, rates.dc_pole, b, n);
        mod_delay_process_stereo(channel.chorus, b, n);
    } else {
        mod_delay_process_stereo(channel.chorus, b, n);
        distortion_process_stereo(channel.distortion, b, n);
        stereo_dc_blocker_process(channel.second_dc_blocker, rates.dc_pole, b, n);
    }
}

void channel_strip_send(const ChannelState& channel, const float* b, const ChannelBuses& buses, uint32_t n) {
    if (active(channel.reverb_send)) send_mono(buses.reverb_bus, b, channel.reverb_send, n);
    if (active(channel.delay_send)) send_mono(buses.delay_bus, b, channel.delay_send, n);
    if (active(channel.aux_a_send)) add_stereo(buses.aux_a_bus, b, channel.aux_a_send, n);
    if (active(channel.aux_b_send)) add_stereo(buses.aux_b_bus, b, channel.aux_b_send, n);
    add_stereo(buses.main_mix, b, channel.volume, n);
}

void channel_strip_process(ChannelState& channel, const RateConstants& rates, float* channel_buffer,
                           const ChannelBuses& buses, float* level_left, float* level_right, uint32_t n) {
    // Receiving before sending keeps a strip that does both on one aux bus from hearing its own
    // output of this call.
    channel_strip_receive(channel, channel_buffer, buses, n);
    channel_strip_effects(channel, rates, channel_buffer, level_left, level_right, n);
    channel_strip_send(channel, channel_buffer, buses, n);
}
