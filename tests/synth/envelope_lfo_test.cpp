/*
 * Steps envelopes and LFOs directly, with no synthesizer around them, and compares their state
 * with values worked out in advance. The helpers fill a zeroed struct through the set-parameters
 * call, which must come first because the step functions use the factors and rates it derives.
 * Tests then often overwrite level, state or phase to begin at the point of interest. Many
 * comparisons are exact, so the expected values have to be computed with the same float operations
 * in the same order as the code under test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "synth/envelope.h"
#include "synth/lfo.h"
#include "synth/numeric.h"

namespace {

// The array order is the order envelope_set_parameters reads, so the six values must not be
// rearranged.
Envelope make_envelope(float attack, float decay, float sustain, float sustain_time, float release, float amplify) {
    Envelope env{};
    const float p[6] = {attack, decay, sustain, sustain_time, release, amplify};
    envelope_set_parameters(env, p);
    return env;
}

// Returns the 1-based number of the step that reached off, or -1 when the limit runs out, so an
// envelope that never ends fails the caller's comparison instead of hanging.
int steps_until_off(Envelope& env, uint32_t gate, int limit) {
    for (int i = 1; i <= limit; ++i) {
        envelope_step(env, gate);
        if (env.state == envelope_off) return i;
    }
    return -1;
}

}  // namespace

TEST(Envelope, AttackZeroDecayToSustainExactlyOnThe32ndDecayStep) {
    Envelope env = make_envelope(0, 64, 64, 64, 64, 64);
    envelope_start(env);
    envelope_step(env, 1);
    // Attack 0 reaches the ceiling of 128 in a single step, and that same step moves on to decay.
    EXPECT_EQ(env.level, 128.0f);
    EXPECT_EQ(env.state, envelope_decay);
    EXPECT_EQ(env.output, 64.0f);  // level x amplify / 128

    // About 0.9779. After 31 steps the level is about 64.03, still above the sustain level of 64;
    // a 32nd multiplication would give about 62.61.
    const float factor = 1.0f - static_cast<float>(std::exp2(-5.5));
    EXPECT_EQ(env.decay_factor, factor);
    float expected = 128.0f;
    for (int step = 1; step <= 31; ++step) {
        envelope_step(env, 1);
        // Multiplied step by step rather than with a power function, because the rounding has to
        // match for the exact comparison below.
        expected *= factor;
        ASSERT_EQ(env.state, envelope_decay) << step;
        ASSERT_EQ(env.level, expected) << step;
    }
    EXPECT_GT(env.level, 64.0f);
    EXPECT_LT(expected * factor, 62.62f);  // where the 32nd step lands before the sustain test
    envelope_step(env, 1);
    // The step that would pass below sustain lands exactly on it and changes state.
    EXPECT_EQ(env.level, 64.0f);
    EXPECT_EQ(env.state, envelope_sustain);
    envelope_step(env, 1);  // sustain time 64: factor exactly 1
    EXPECT_EQ(env.level, 64.0f);
}

TEST(Envelope, ReleaseFrom128Takes621StepsAndReleaseZeroOne) {
    Envelope env = make_envelope(0, 64, 64, 64, 64, 127);
    // Level and state are set by hand so that the count covers a release from full level, without
    // any attack or decay steps in it.
    env.level = 128.0f;
    env.state = envelope_sustain;
    EXPECT_EQ(steps_until_off(env, 0, 2000), 621);
    EXPECT_EQ(env.level, 0.0f);
    EXPECT_EQ(env.output, 0.0f);

    Envelope quick = make_envelope(0, 64, 64, 64, 0, 127);
    quick.level = 128.0f;
    // Starting from decay also shows that letting go of the gate ends the note without passing
    // through sustain.
    quick.state = envelope_decay;
    EXPECT_EQ(steps_until_off(quick, 0, 10), 1);
}

TEST(Envelope, AttackTimesAndRetriggerFromCurrentLevel) {
    Envelope slow = make_envelope(127, 64, 64, 64, 64, 128);
    envelope_start(slow);
    // Forced to zero after the start so that the count covers the whole climb to 128. The bound of
    // 10000 turns a stuck attack into a failure.
    slow.level = 0.0f;
    int frames = 0;
    while (slow.state == envelope_attack && frames < 10000) {
        envelope_step(slow, 1);
        ++frames;
    }
    // The step is 2^-4.90625 = 0.03335; 128 / 0.03335 = 3838.03, so the 3,839th step reaches the ceiling.
    EXPECT_EQ(frames, 3839);

    // Released half-way down, then pressed again: the attack continues from the current level.
    Envelope env = make_envelope(100, 64, 64, 64, 64, 128);
    env.level = 40.0f;
    env.state = envelope_release;
    // One step both switches from release to attack and adds the first increment, so the level has
    // already moved when the call returns.
    envelope_step(env, 1);
    EXPECT_EQ(env.state, envelope_attack);
    EXPECT_EQ(env.level, 40.0f + env.attack_step);

    // Off with the gate released clears the level; off with the gate held starts the attack.
    Envelope off = make_envelope(0, 64, 64, 64, 64, 128);
    // A leftover level with no envelope_start: the envelope is still in the state make_envelope
    // gave it.
    off.level = 5.0f;
    envelope_step(off, 0);
    EXPECT_EQ(off.level, 0.0f);
    EXPECT_EQ(off.state, envelope_off);
    envelope_step(off, 1);
    EXPECT_EQ(off.level, 128.0f);
}

TEST(Envelope, SustainTimeFadesOrGrowsAndZeroSustainEndsInDecay) {
    Envelope fade = make_envelope(0, 0, 100, 0, 64, 128);  // decay 0: straight to sustain
    envelope_start(fade);
    // The first step reaches 128 and enters decay; the second, with decay 0, drops straight to the
    // sustain level of 100.
    envelope_step(fade, 1);
    envelope_step(fade, 1);
    EXPECT_EQ(fade.state, envelope_sustain);
    EXPECT_EQ(fade.level, 100.0f);
    EXPECT_GT(steps_until_off(fade, 1, 100000), 0);  // sustain time below 64 ends the note while held

    Envelope grow = make_envelope(0, 0, 100, 127, 64, 128);
    envelope_start(grow);
    // A sustain time above 64 makes the held level grow from 100. It stops at 128 and the state
    // stays sustain.
    for (int i = 0; i < 2000; ++i) envelope_step(grow, 1);
    EXPECT_EQ(grow.level, 128.0f);
    EXPECT_EQ(grow.state, envelope_sustain);

    Envelope none = make_envelope(0, 64, 0, 64, 64, 128);
    envelope_start(none);
    const int steps = steps_until_off(none, 1, 100000);
    // More than one step shows that the level faded through decay instead of being cut at once,
    // although the gate is held throughout.
    EXPECT_GT(steps, 1);
    EXPECT_EQ(none.level, 0.0f);
}

namespace {

// The arguments are not in the order of the array, which follows what lfo_set_parameters reads.
// The fixed seed makes the sample and hold draws repeatable.
Lfo make_lfo(float mode, float rate, float phase, float polarity, float amplify, float key_sync = 0,
             float envelope_mode = 0) {
    Lfo lfo{};
    const float p[7] = {mode, key_sync, envelope_mode, rate, phase, polarity, amplify};
    lfo_set_parameters(lfo, p);
    lfo_reset(lfo, 0x12345678u);
    return lfo;
}

// The step takes its output from the phase as set here and only then advances it. Polarity 0 and
// amplify 1 leave the wave unscaled.
float wave_at(int mode, uint32_t phase) {
    Lfo lfo = make_lfo(static_cast<float>(mode), 0, 0, 0, 1);
    lfo.phase = phase;
    lfo_step(lfo);
    return lfo.output;
}

}  // namespace

TEST(Lfo, WavesAtKnownPhases) {
    // 8388608 is 2^23, so this is the largest fraction below 1 that 23 bits can hold. The saw,
    // triangle and square peak here.
    const float top = 1.0f - 1.0f / 8388608.0f;
    const struct {
        int mode;
        uint32_t phase;
        float expected;
        float tolerance;
    } cases[] = {
        {lfo_saw, 0x40000000u, 0.25f, 0},       {lfo_saw, 0xFFFFFFFFu, top, 0},
        {5, 0x80000000u, 0.5f, 0},              {7, 0x20000000u, 0.125f, 0},  // 5 to 7 are saws
        {lfo_triangle, 0x40000000u, 0.5f, 0},   {lfo_triangle, 0x7FFFFFFFu, top, 0},
        {lfo_triangle, 0xC0000000u, 0.5f, 1.5e-7f}, {lfo_triangle, 0xFFFFFFFFu, 0.0f, 0},
        {lfo_square, 0x7FFFFFFFu, 0.0f, 0},     {lfo_square, 0x80000000u, top, 0},
        {lfo_sine, 0u, 0.5f, 1e-6f},            {lfo_sine, 0x40000000u, 1.0f, 1e-4f},
        {lfo_sine, 0xC0000000u, 0.0f, 1e-4f},
    };
    for (const auto& c : cases) EXPECT_NEAR(wave_at(c.mode, c.phase), c.expected, c.tolerance) << c.mode << " " << c.phase;
}

TEST(Lfo, PolarityRateAndStartPhase) {
    struct Case {
        float polarity;
        float low, high;
    };
    for (const Case c : {Case{0, 0, 100}, Case{1, -100, 0}, Case{2, -50, 50}}) {
        Lfo lo = make_lfo(lfo_square, 0, 0, c.polarity, 100);
        lo.phase = 0;
        lfo_step(lo);
        Lfo hi = make_lfo(lfo_square, 0, 0, c.polarity, 100);
        hi.phase = 0x80000000u;
        lfo_step(hi);
        // Polarity 1 negates the wave, so the lower half of the square gives 0 and the upper half
        // gives -100. That is why low and high swap places in these two checks.
        EXPECT_FLOAT_EQ(lo.output, c.polarity == 1 ? 0.0f : c.low);
        EXPECT_NEAR(hi.output, c.polarity == 1 ? c.low : c.high, 1e-4);
    }
    // A rate of 2^30 wraps the 32-bit phase every four steps. Going from 64 to 128 raises the rate
    // 32 times.
    EXPECT_EQ(make_lfo(0, 128, 0, 0, 1).rate, 1u << 30);
    EXPECT_EQ(make_lfo(0, 64, 0, 0, 1).rate, 1u << 25);
    // 32 of 128 is a quarter of a cycle, and a quarter of 2^32 is 2^30.
    EXPECT_EQ(make_lfo(0, 0, 32, 0, 1).start_phase, 1u << 30);
    EXPECT_EQ(make_lfo(0, 0, 128, 0, 1).start_phase, 0u);  // 0x80000000 doubled
}

TEST(Lfo, KeySyncRestartsAndSampleHoldDrawsOnWrap) {
    Lfo free_running = make_lfo(lfo_saw, 100, 32, 0, 1, /*key_sync=*/0);
    free_running.phase = 12345;
    lfo_key_on(free_running);
    EXPECT_EQ(free_running.phase, 12345u);

    Lfo synced = make_lfo(lfo_sample_hold, 128, 32, 0, 1, /*key_sync=*/1);
    synced.phase = 12345;
    lfo_key_on(synced);
    EXPECT_EQ(synced.phase, 1u << 30);
    // With the last phase at its maximum, the start phase looks like a wrap, which is what makes
    // the first step draw.
    EXPECT_EQ(synced.last_phase, 0xFFFFFFFFu);
    // The first step after a key sync draws; then a new value only when the phase wraps (every 4 steps).
    uint32_t seed = 0x12345678u;
    // Repeats the LFO's own generator from the seed make_lfo passes, so each call here must pair
    // with exactly one draw there.
    auto next = [&] {
        seed = seed * 0x0BB38435u + 0x3619636Bu;
        return phase_fraction(seed);
    };
    float expected = next();
    const int draws_at[] = {1, 0, 0, 1, 0, 0, 0, 1};  // phases 2^30, 2^31, 3*2^30, 0, ...
    for (int step = 0; step < 8; ++step) {
        // Step 0 is left out because its draw was already taken when expected was initialised.
        if (step > 0 && draws_at[step]) expected = next();
        lfo_step(synced);
        EXPECT_EQ(synced.output, expected) << step;
    }
}

TEST(Lfo, EnvelopeModeStopsAtTheEndOfTheFirstCycle) {
    Lfo lfo = make_lfo(lfo_saw, 127, 0, 2, 64, 1, 1);
    lfo_key_on(lfo);
    // At this rate a cycle lasts only a few steps, so 20 go well past its end and the phase must
    // be held at its maximum.
    for (int i = 0; i < 20; ++i) lfo_step(lfo);
    EXPECT_EQ(lfo.phase, 0xFFFFFFFFu);
    lfo_step(lfo);
    // The saw's top value times 64, less half of 64, because polarity 2 centres the wave on zero.
    EXPECT_EQ(lfo.output, (1.0f - 1.0f / 8388608.0f) * 64.0f - 32.0f);
    lfo_step(lfo);
    EXPECT_EQ(lfo.phase, 0xFFFFFFFFu);

    Lfo looping = make_lfo(lfo_saw, 127, 0, 0, 64, 1, 0);
    for (int i = 0; i < 20; ++i) lfo_step(looping);
    // Without envelope mode the phase keeps wrapping and is not held at the maximum.
    EXPECT_NE(looping.phase, 0xFFFFFFFFu);
}
