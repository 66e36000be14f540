// Music synchronisation: the grid, the rule table, envelopes, pulses, greetings, the restart.
#include <chrono>
#include <cmath>

#include "director_fixture.h"

namespace {

struct Fired {
    bool sync1 = false, sync2 = false, beat = false;
    int pulses = 0;
    int greetings = 0;
    int effect_after = -1;
};

// Runs the rules for (order, row) in the given effect, coming from last_row.
Fired run_rule(int effect, int order, int row, int last_row) {
    frame_clock.anim_time = 1.0f;
    setup_screen(effect);
    sync_state.beat = SyncEnvelope{};  // the beat is never reset by a set-up
    frame_clock.anim_time = 100.0f;
    const int pulse_slot = sync_state.pulse_slot;
    const int greeting = sync_state.greeting_index;
    sync_state.last_row = last_row;
    sync_state.demo_time = static_cast<float>(order * 1.92 + row * 0.03 + 0.015);
    update_sync();
    EXPECT_EQ(sync_state.order, order);
    EXPECT_EQ(sync_state.row, row);
    Fired f;
    f.sync1 = sync_state.sync1.active && sync_state.sync1.start == 100.0f;
    f.sync2 = sync_state.sync2.active && sync_state.sync2.start == 100.0f;
    f.beat = sync_state.beat.active && sync_state.beat.start == 100.0f;
    f.pulses = (sync_state.pulse_slot - pulse_slot + 8) % 8;
    f.greetings = sync_state.greeting_index - greeting;
    f.effect_after = director_state.effect_id;
    return f;
}

TEST_F(DirectorTest, RuleTable) {
    struct Case {
        int effect, order, row, last_row;
        bool sync1, sync2, beat;
        int pulses, greetings, effect_after;
        float pulse_rate;  // rate of the newest slot when a pulse is expected
    };
    const Case cases[] = {
        // Emblem pulses by order band.
        {1, 3, 32, 31, false, false, false, 1, 0, 1, 1.5f},
        {1, 3, 16, 15, false, false, false, 0, 0, 1, 0},
        {1, 2, 0, 63, false, false, false, 0, 0, 1, 0},
        {1, 8, 48, 47, false, false, false, 1, 0, 1, 1.375f},
        {1, 11, 33, 32, false, false, false, 1, 0, 1, 1.25f},
        {1, 12, 32, 31, false, false, false, 0, 0, 1, 0},
        {1, 14, 40, 39, false, false, false, 1, 0, 1, 1.125f},
        {1, 15, 55, 54, false, false, false, 1, 0, 1, 1.0f},
        {1, 18, 12, 11, false, false, false, 1, 0, 1, 0.875f},
        {1, 19, 63, 62, false, false, false, 1, 0, 1, 0.75f},
        {1, 22, 62, 61, false, false, false, 1, 0, 1, 0.625f},
        {1, 22, 61, 60, false, false, false, 0, 0, 1, 0},
        {1, 25, 7, 6, false, false, false, 1, 0, 1, 0.5f},
        {1, 27, 0, 63, false, false, false, 0, 0, 1, 0},
        // Order 26 row 56: the pulse, then effect 11, whose beat rule does not run on row 56.
        {1, 26, 56, 55, false, false, false, 1, 0, 11, 0.5f},
        {1, 26, 55, 54, false, false, false, 1, 0, 1, 0.5f},
        // Effect 3: sync2 and beat on rows 16 and 48.
        {3, 44, 16, 15, false, true, true, 0, 0, 3, 0},
        {3, 44, 48, 47, false, true, true, 0, 0, 3, 0},
        {3, 44, 32, 31, false, false, false, 0, 0, 3, 0},
        // Effects 7 and 12: sync1 at row 56 except in order 34, and at 58, 60, 62 of order 30.
        {7, 28, 56, 55, true, false, false, 0, 0, 7, 0},
        {12, 34, 56, 55, false, false, false, 0, 0, 12, 0},
        {7, 30, 60, 59, true, false, false, 0, 0, 7, 0},
        {7, 29, 60, 59, false, false, false, 0, 0, 7, 0},
        {12, 31, 16, 15, false, false, true, 0, 0, 12, 0},
        // Greetings, beat and sync1 in effect 15.
        {15, 80, 16, 15, true, true, true, 0, 1, 15, 0},
        {15, 80, 17, 16, false, false, false, 0, 0, 15, 0},
        // Beat effects; effect 2 adds sync2, effect 4 sync1.
        {2, 36, 48, 47, false, true, true, 0, 0, 2, 0},
        {4, 70, 16, 15, true, false, true, 0, 0, 4, 0},
        {6, 86, 16, 15, false, false, true, 0, 0, 6, 0},
        {20, 90, 48, 47, false, false, true, 0, 0, 20, 0},
        {11, 26, 48, 47, false, false, true, 0, 0, 11, 0},
        {8, 52, 16, 15, false, false, false, 0, 0, 8, 0},
        {5, 110, 16, 15, false, false, false, 0, 0, 5, 0},
        // Lost rows: a jump from row 31 to 33 loses the pulse of row 32.
        {1, 3, 33, 31, false, false, false, 0, 0, 1, 0},
        // A jump of exactly 64 rows (same row number) runs no rule.
        {3, 45, 16, 16, false, false, false, 0, 0, 3, 0},
        {1, 25, 9, 9, false, false, false, 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "effect " << c.effect << " order " << c.order
                                          << " row " << c.row << " from " << c.last_row);
        sync_state.pulse_slot = 5;
        const Fired f = run_rule(c.effect, c.order, c.row, c.last_row);
        EXPECT_EQ(f.sync1, c.sync1);
        EXPECT_EQ(f.sync2, c.sync2);
        EXPECT_EQ(f.beat, c.beat);
        EXPECT_EQ(f.pulses, c.pulses);
        EXPECT_EQ(f.greetings, c.greetings);
        EXPECT_EQ(f.effect_after, c.effect_after);
        if (c.pulses == 1) {
            EXPECT_EQ(sync_state.pulses[sync_state.pulse_slot].rate, c.pulse_rate);
            EXPECT_EQ(sync_state.pulses[sync_state.pulse_slot].start, 100.0f);
        }
    }
}

TEST_F(DirectorTest, RowZeroOfOrderZeroNeverRunsTheRules) {
    setup_screen(3);
    sync_state.demo_time = 0.01f;
    update_sync();
    EXPECT_EQ(sync_state.row, 0);
    EXPECT_FALSE(sync_state.beat.active);
    sync_state.demo_time = 0.49f;  // row 16
    update_sync();
    EXPECT_EQ(sync_state.row, 16);
    EXPECT_TRUE(sync_state.beat.active);
}

TEST_F(DirectorTest, NegativeDemoTimeFloorsTowardMinusInfinity) {
    sync_state.demo_time = -0.1f;
    update_sync();
    EXPECT_EQ(sync_state.order, -1);
    EXPECT_EQ(sync_state.row, 60);
}

TEST_F(DirectorTest, PulseRingWrapsAfterEightSlots) {
    setup_screen(1);
    for (int i = 0; i < 10; ++i) {
        frame_clock.anim_time = static_cast<float>(i);
        add_pulse(0.5f);
    }
    EXPECT_EQ(sync_state.pulse_slot, 1);
    EXPECT_EQ(sync_state.pulses[0].start, 8.0f);
    EXPECT_EQ(sync_state.pulses[1].start, 9.0f);
    EXPECT_EQ(sync_state.pulses[2].start, 2.0f);
}

TEST_F(DirectorTest, EmblemScreenSwitchesToEffect11KeepingTheScreenIndex) {
    frame(1.0f);
    run_until(1.0f + 26 * 1.92f + 56 * 0.03f - 0.01f, 0.01f);
    ASSERT_EQ(director_state.effect_id, 1);
    run_until(1.0f + 26 * 1.92f + 56 * 0.03f + 0.01f, 0.01f);
    EXPECT_EQ(director_state.effect_id, 11);
    EXPECT_EQ(director_state.screen_index, 4);
    EXPECT_TRUE(director_state.skull_layer);
    EXPECT_EQ(director_state.current_text, shipped_text(4));
    run_until(1.0f + 51.83f, 0.01f);
    EXPECT_EQ(director_state.effect_id, 11);
    run_until(1.0f + 51.85f, 0.01f);
    EXPECT_EQ(director_state.effect_id, 7);
    EXPECT_EQ(director_state.screen_index, 5);
}

TEST_F(DirectorTest, GreetingsShowTexts10To25OnceEachInEffect15) {
    frame(1.0f);
    run_until(1.0f + 147.85f, 0.05f);
    ASSERT_EQ(director_state.effect_id, 15);
    EXPECT_EQ(director_state.current_text, empty_screen_text);
    std::vector<int> shown;
    const char* previous = director_state.current_text;
    float t = frame_clock.clock_now;
    while (director_state.effect_id == 15) {
        if (director_state.current_text != previous) {
            previous = director_state.current_text;
            for (int i = 0; i < shipped_text_count; ++i)
                if (shipped_text(i) == previous) shown.push_back(i);
        }
        t += 1.0f / 60.0f;
        frame(t);
    }
    ASSERT_EQ(shown.size(), 16u);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(shown[i], 10 + i);
}

TEST_F(DirectorTest, NextGreetingWrapsToTheHeaderAfterTheLastName) {
    setup_screen(15);
    sync_state.greeting_index = 16;
    next_greeting();
    EXPECT_EQ(sync_state.greeting_index, 0);
    EXPECT_EQ(director_state.current_text, shipped_text(9));
    EXPECT_EQ(text_metrics.text_breaks, 2);
}

// Envelope curves: value at the middle of the phase and the duration until it stops.
TEST_F(DirectorTest, EnvelopeCurvesAndDurations) {
    struct Case {
        const char* name;
        int effect;  // set-up that leaves the rate
        SyncEnvelope SyncState::*envelope;
        bool rising;
        float seconds;
    };
    const Case cases[] = {
        {"flash", 0, &SyncState::flash, false, 0.6f},
        {"fade", 0, &SyncState::fade, false, 4.5f},
        {"beat", 0, &SyncState::beat, false, 0.45f},
        {"sync1", 0, &SyncState::sync1, false, 0.9f},
        {"sync1 effect 9", 9, &SyncState::sync1, false, 48.0f},
        {"sync2 effect 17", 17, &SyncState::sync2, true, 4.5f},
    };
    const float to_anim = 100.0f * 3.1415927f / 180.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame_clock.anim_time = 10.0f;
        setup_screen(c.effect);
        SyncEnvelope& e = sync_state.*c.envelope;
        trigger(e);
        const float half = 0.5f * c.seconds;
        frame_clock.anim_time = 10.0f + half * to_anim;
        update_envelopes();
        const float phase = half * to_anim * e.rate;
        EXPECT_TRUE(e.active);
        EXPECT_NEAR(e.value, c.rising ? std::sin(phase) : 1.0f - std::sin(phase), 1e-6);
        EXPECT_NEAR(phase, 0.7854f, 2e-3);  // half the curve is half of pi / 2
        frame_clock.anim_time = 10.0f + 0.99f * c.seconds * to_anim;
        update_envelopes();
        EXPECT_TRUE(e.active);
        frame_clock.anim_time = 10.0f + 1.01f * c.seconds * to_anim;
        update_envelopes();
        EXPECT_FALSE(e.active);
        EXPECT_EQ(e.value, c.rising ? 1.0f : 0.0f);
        // Inactive: the value stays.
        frame_clock.anim_time += 50.0f;
        update_envelopes();
        EXPECT_EQ(e.value, c.rising ? 1.0f : 0.0f);
    }
}

TEST_F(DirectorTest, CreditColourFollowsSync1AndGreetingFadeFollowsSync2) {
    setup_screen(10);
    sync_state.sync1.value = 0.5f;
    update_layer_values();
    EXPECT_EQ(director_state.text3d_color.r, 0.875f);
    EXPECT_EQ(director_state.text3d_offset_z, -8.0f);
    sync_state.sync1.value = 1.0f / 24.0f;
    update_layer_values();
    EXPECT_FLOAT_EQ(director_state.text3d_color.g, 0.625f * 0.5f);
    setup_screen(15);
    sync_state.sync2.value = 0.75f;
    update_layer_values();
    EXPECT_FLOAT_EQ(director_state.text3d_color.b, 0.375f * 0.5f);
}

TEST_F(DirectorTest, RestartWaitsForTheSilentRingToPlayOut) {
    fake_music.negative_reads = 5;
    frame(0.5f);
    EXPECT_EQ(fake_music.negative_reads, 0);
    EXPECT_TRUE(sync_state.audio_clock);
    frame(0.6f);
    EXPECT_NEAR(sync_state.demo_time, 0.1, 1e-4);
}

// The silent ring plays out in real time (as the live output's position does): the restart sleeps
// through it, reading the position a few dozen times rather than spinning on it.
TEST_F(DirectorTest, RestartSleepsThroughTheSilentRingInsteadOfSpinning) {
    static std::chrono::steady_clock::time_point started;
    static int reads;
    MusicLink link = fake_music_link();
    link.position_bytes = []() -> int32_t {
        ++reads;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        return static_cast<int32_t>(-65536 + seconds * 176400.0) & ~3;
    };
    set_music_link(link);
    reads = 0;
    started = std::chrono::steady_clock::now();
    frame(0.5f);
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_TRUE(sync_state.audio_clock);
    EXPECT_GE(waited, std::chrono::milliseconds(371));
    EXPECT_LT(waited, std::chrono::milliseconds(450));
    EXPECT_LT(reads, 60);
}

TEST_F(DirectorTest, FailedOutputRunsOnTheFrameClockAndStillRepeats) {
    fake_music.running = false;
    fake_music.negative_reads = 1 << 30;  // never reaches 0
    frame(0.5f);
    EXPECT_EQ(director_state.effect_id, 16);
    EXPECT_FALSE(sync_state.audio_clock);
    frame(2.0f);
    EXPECT_FLOAT_EQ(sync_state.demo_time, 1.5f);
    run_until(0.5f + 241.90f, 0.05f);
    EXPECT_EQ(director_state.effect_id, 21);
    frame(0.5f + 241.93f);
    EXPECT_EQ(director_state.effect_id, 0);
    frame(0.5f + 241.95f);
    EXPECT_EQ(director_state.effect_id, 16);
    run_until(0.5f + 242.5f, 0.05f);
    EXPECT_EQ(director_state.effect_id, 16);
    EXPECT_LT(sync_state.demo_time, 1.0f);
}

TEST_F(DirectorTest, OutputOnTheCallersThreadIsNotWaitedFor) {
    fake_music.caller_thread = true;
    fake_music.negative_reads = 1 << 30;
    const auto begin = std::chrono::steady_clock::now();
    frame(0.5f);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(100));
    EXPECT_TRUE(sync_state.audio_clock);
    frame(0.6f);
    EXPECT_LT(sync_state.demo_time, 0.0f);  // the silent ring is still playing
}

TEST_F(DirectorTest, RestartGivesUpOnAnOutputThatNeverMoves) {
    fake_music.negative_reads = 1 << 30;
    const auto begin = std::chrono::steady_clock::now();
    frame(0.5f);
    const auto waited = std::chrono::steady_clock::now() - begin;
    EXPECT_LT(waited, std::chrono::seconds(3));
    EXPECT_EQ(director_state.effect_id, 16);
    EXPECT_FALSE(sync_state.audio_clock);
}

}  // namespace

// Starting in the middle: the music is seeked under the lock, the clock jumps, and the schedule
// catches up one screen per frame, setting up each screen on the way.
TEST_F(DirectorTest, SeekPlaysFromThereAndCatchesTheScheduleUp) {
    frame(0.5f);  // the boot screen restarts the music
    ASSERT_EQ(director_state.screen_index, 1);
    const int target = director_seek(100.0f);
    EXPECT_EQ(fake_music.last_play_position, 100000u);
    EXPECT_TRUE(fake_music.all_calls_locked);
    EXPECT_FALSE(fake_music.locked);
    // 100 s lies in the bars 51-55 of the dots screen (position 9 ends at 55 bars = 105.6 s).
    EXPECT_EQ(target, 9);
    // The audio clock keeps running from where it was: from the seek on, it counts from 100 s.
    float t = 0.5f;
    int previous = director_state.screen_index;
    for (int i = 0; i < 20; ++i) {
        t += 1.0f / 60.0f;
        frame(t);
        EXPECT_LE(director_state.screen_index, previous + 1) << "one screen per frame";
        previous = director_state.screen_index;
    }
    EXPECT_EQ(director_state.screen_index, target);
    EXPECT_NEAR(sync_state.demo_time, 100.0f + (t - 0.5f), 0.05f);
    EXPECT_EQ(sync_state.order, static_cast<int>(sync_state.demo_time / 1.92f));
}
