/*
 * Checks evaluate_routes, which adds source x (amount - 64) / 64 to a destination for each route
 * in a patch and clamps the result to 0..128. Both tests build a patch with plain_patch and
 * add_route, take fixed source values from sources_with, and compare the parameter array
 * afterwards. The first runs one route at a time; the second stacks several to show that route
 * order and the destination range passed to the call matter.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "synth/modulation.h"
#include "synth_test_support.h"

using namespace synth_test;

namespace {

ModSourceValues sources_with(float velocity, int32_t note) {
    ModSourceValues s{};
    s.values[mod_source_velocity] = velocity;
    for (int i = 1; i <= 7; ++i) s.values[i] = static_cast<float>(10 * i);
    s.values[mod_source_envelope1] = 100.0f;
    s.values[mod_source_envelope2] = -3.0f;
    s.values[mod_source_lfo1] = 12.5f;
    s.values[mod_source_lfo2] = -40.0f;
    // The key value is zero at note 48 and moves two units per semitone, so note 60 gives 24.
    s.key = 2.0f * static_cast<float>(note - 48);
    return s;
}

}  // namespace

TEST(Modulation, SourcesAmountsAndDestinations) {
    struct Case {
        uint8_t source, amount, destination;
        float start;
        float expected;  // value of the destination afterwards
    };
    const Case cases[] = {
        {0, 82, 37, 100.0f, 100.0f + 90.0f * 18.0f / 64.0f},  // velocity x 18/64 onto envelope 1 amplify
        {3, 0, 5, 64.0f, 64.0f - 30.0f},                      // controller 3, amount 0 = -1.0
        {8, 96, 21, 10.0f, 10.0f + 100.0f * 0.5f},            // envelope 1 output
        {9, 128, 21, 10.0f, 10.0f - 3.0f * 1.0f},             // envelope 2, amount above 127 used as is
        {10, 64, 21, 10.0f, 10.0f},                           // amount 64: nothing
        {11, 32, 21, 10.0f, 10.0f + 20.0f},                   // LFO 2 output -40 x -0.5
        {12, 32, 1, 64.0f, 64.0f - 12.0f},                    // key 60: 24 x -0.5
        {200, 127, 1, 64.0f, 64.0f + 24.0f * 63.0f / 64.0f},  // every source from 12 up is the key
        {0, 127, 1, 100.0f, 128.0f},                          // clamped at 128
        {0, 0, 1, 50.0f, 0.0f},                               // and at 0
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> patch = plain_patch();
        add_route(patch, c.source, c.amount, c.destination);
        float params[59] = {};
        params[c.destination] = c.start;
        evaluate_routes(patch.data(), 0, voice_param_count, params, sources_with(90.0f, 60));
        EXPECT_FLOAT_EQ(params[c.destination], c.expected) << int(c.source) << " " << int(c.amount);
        // Clamping to 0 must yield +0, which EXPECT_FLOAT_EQ can't tell from -0.
        EXPECT_FALSE(std::signbit(params[c.destination]));
    }
}

TEST(Modulation, ClampAfterEachRouteAndRangeSelection) {
    std::vector<uint8_t> patch = plain_patch();
    add_route(patch, 0, 127, 20);  // +velocity x 63/64: 100 + 88.6 clamps to 128
    add_route(patch, 0, 0, 20);    // -velocity: 128 - 90 = 38, not the unclamped sum 98.6
    add_route(patch, 0, 127, 59);  // channel volume: not a voice destination
    add_route(patch, 0, 127, 88);  // 88 and above: nothing
    add_route(patch, 0, 127, 255);
    float voice[59] = {};
    voice[20] = 100.0f;
    float before[59];
    std::memcpy(before, voice, sizeof voice);
    // The destination range is half-open, so the voice pass stops before 59 and skips the channel
    // volume route.
    evaluate_routes(patch.data(), 0, voice_param_count, voice, sources_with(90.0f, 60));
    EXPECT_FLOAT_EQ(voice[20], 38.0f);
    for (int i = 0; i < 59; ++i) {
        if (i == 20) continue;
        EXPECT_EQ(voice[i], before[i]) << i;
    }

    float channel[29] = {};
    // Indices are relative to the start of the range: destination 59 lands in channel[0], and 88 -
    // 59 gives the 29 entries. Routes to 20 are skipped here rather than written to channel[20].
    evaluate_routes(patch.data(), mod_destination_channel_base, mod_destination_end, channel, sources_with(90.0f, 60));
    EXPECT_FLOAT_EQ(channel[cp_volume], 90.0f * 63.0f / 64.0f);
    for (int i = 1; i < 29; ++i) EXPECT_EQ(channel[i], 0.0f) << i;
}
