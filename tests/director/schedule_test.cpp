// Schedule and screen set-up: end times, the one-step-per-frame rule, the wrap, screen clocks and
// the reset list.
#include <cmath>

#include "director_fixture.h"

namespace {

// Each expected end is a whole number of bars times 1.92 s, so 126 bars give 241.92 s. The 20 µs
// tolerance is there because a float near 242 moves in steps of about 15 µs, which rules out an
// exact comparison with the double product.
TEST_F(DirectorTest, EndTimesAreSinglePrecisionSumsOfBars) {
    int bars = 0;
    for (int i = 0; i < schedule_length(); ++i) {
        bars += schedule_bars(i);
        EXPECT_NEAR(screen_end_time(i), bars * 1.92, 20e-6) << "position " << i;
        if (i > 0) {
            EXPECT_GE(screen_end_time(i), screen_end_time(i - 1));
        }
    }
    EXPECT_EQ(bars, 126);
    EXPECT_NEAR(screen_end_time(20), 241.92, 20e-6);
    // Position 0 has no length, so it is already over when the first frame arrives; that frame can
    // therefore move straight on to position 1.
    EXPECT_EQ(screen_end_time(0), 0.0f);
}

TEST_F(DirectorTest, StartsInEffectZeroWithNoTextLayer) {
    EXPECT_EQ(director_state.screen_index, 0);
    EXPECT_EQ(director_state.effect_id, 0);
    EXPECT_FALSE(director_state.console_layer || director_state.text3d_layer);
    EXPECT_EQ(fake_music.plays, 0);
}

TEST_F(DirectorTest, FirstFrameMovesToTheBootScreenAndStartsTheMusic) {
    frame(0.75f);
    EXPECT_EQ(director_state.screen_index, 1);
    EXPECT_EQ(director_state.effect_id, 16);
    EXPECT_TRUE(director_state.console_layer);
    EXPECT_TRUE(director_state.cursor_blink);
    EXPECT_EQ(director_state.current_text, shipped_text(1));
    EXPECT_EQ(fake_music.stops, 1);
    EXPECT_EQ(fake_music.plays, 1);
    EXPECT_EQ(fake_music.last_play_position, 0u);
    // Two separate conditions: the music calls were made with the lock held, and the lock was
    // given back before the frame returned.
    EXPECT_TRUE(fake_music.all_calls_locked);
    EXPECT_FALSE(fake_music.locked);
    EXPECT_TRUE(sync_state.audio_clock);
    // The offset is the time of the frame that started the music, so demo time counts from 0 there
    // and the checks below add 0.75 to each schedule time.
    EXPECT_FLOAT_EQ(sync_state.clock_offset, 0.75f);

    // Positions 2 and 3 follow at 1.92 s and 3.84 s of demo time.
    run_until(0.75f + 1.90f);
    // The schedule is probed 20 ms before and after each boundary, which pins the change to 1.92 s
    // and then 3.84 s.
    EXPECT_EQ(director_state.screen_index, 1);
    run_until(0.75f + 1.94f);
    EXPECT_EQ(director_state.effect_id, 18);
    run_until(0.75f + 3.82f);
    EXPECT_EQ(director_state.effect_id, 18);
    run_until(0.75f + 3.86f);
    EXPECT_EQ(director_state.effect_id, 19);
    EXPECT_TRUE(director_state.bands_layer);
}

TEST_F(DirectorTest, LongFrameCatchesUpOneScreenPerFrameSettingEachUp) {
    frame(0.5f);  // boot screen, demo time 0 at t = 0.5
    // A stall: the next frame comes 60 s later (demo time 60: position 5 ends at 59.52).
    const int expected[] = {18, 19, 1, 7, 12, 12};
    bool flashed_in_effect_1 = false;
    // The frames are only 1 ms apart, so demo time hardly moves and each change comes from the
    // one-step rule. Five frames walk positions 2 to 6; the sixth stays on effect 12 because
    // position 6 has not ended yet.
    for (int i = 0; i < 6; ++i) {
        frame(60.5f + i * 0.001f);
        EXPECT_EQ(director_state.effect_id, expected[i]) << "frame " << i;
        if (director_state.effect_id == 1) {
            // A flash start equal to this frame's time shows that the skipped-over screen had its
            // full set-up run, not just its number assigned.
            flashed_in_effect_1 = sync_state.flash.active &&
                                  sync_state.flash.start == frame_clock.anim_time;
            EXPECT_TRUE(director_state.emblem_layer);
        }
    }
    EXPECT_TRUE(flashed_in_effect_1);
    EXPECT_EQ(director_state.screen_index, 6);
    EXPECT_EQ(fake_music.plays, 1);
}

TEST_F(DirectorTest, WrapShowsEffectZeroForOneFrameThenRestartsTheMusic) {
    frame(1.0f);
    run_until(1.0f + 241.90f, 0.05f);
    EXPECT_EQ(director_state.screen_index, 20);
    EXPECT_EQ(director_state.effect_id, 21);
    // The last position ends at 241.92 s, so this frame, 10 ms later, wraps to position 0. The
    // play count stays at 1 until the next frame enters the boot screen.
    frame(1.0f + 241.93f);
    EXPECT_EQ(director_state.screen_index, 0);
    EXPECT_EQ(director_state.effect_id, 0);
    EXPECT_EQ(fake_music.plays, 1);
    frame(1.0f + 241.95f);
    EXPECT_EQ(director_state.screen_index, 1);
    EXPECT_EQ(director_state.effect_id, 16);
    EXPECT_EQ(fake_music.plays, 2);
    frame(1.0f + 242.0f);
    // The restart took place at 241.95 s on the frame clock, so 50 ms later demo time reads 0.05
    // instead of continuing past 242.
    EXPECT_NEAR(sync_state.demo_time, 0.05, 1e-3);
    EXPECT_EQ(director_state.screen_index, 1);
}

// Screen clocks: which set-ups restart screen_start and which run on with the previous one.
TEST_F(DirectorTest, ScreenClocksOfSharedSetUps) {
    struct Case {
        int before, effect;
        bool restarts;
    };
    const Case cases[] = {
        {5, 17, false}, {7, 12, false}, {6, 20, false}, {8, 10, true},
        {10, 13, false}, {13, 14, false}, {2, 3, true}, {9, 5, true}, {1, 11, true},
    };
    for (const Case& c : cases) {
        // The clock is put back to 1.0 for each case. A new case needs a "before" effect that
        // restarts screen_start itself, or it may inherit 2.0 from the case ahead of it and fail
        // the first check.
        frame_clock.anim_time = 1.0f;
        setup_screen(c.before);
        EXPECT_EQ(director_state.screen_start, 1.0f);
        frame_clock.anim_time = 2.0f;
        setup_screen(c.effect);
        EXPECT_EQ(director_state.screen_start, c.restarts ? 2.0f : 1.0f)
            << c.before << " then " << c.effect;
    }
}

TEST_F(DirectorTest, ResetListClearsEveryScreenSwitchButKeepsTheKeptFields) {
    frame_clock.anim_time = 3.0f;
    setup_screen(1);  // pulses, flash
    setup_screen(12);  // logo_y, triangle position, text 6
    const int logo_y = director_state.logo_y;
    const int triangle_y = director_state.triangle_y;
    setup_screen(6);
    sync_state.sync1.active = true;
    sync_state.beat.active = true;
    sync_state.beat.value = 0.5f;
    sync_state.flash.rate = 9.0f;
    // The later comparison is of pointers, not characters, so it requires the very same text
    // object to stay selected.
    const char* text = director_state.current_text;

    setup_screen(0);
    // A default-constructed state supplies the expected radial values, so the test follows the
    // declared defaults if they change.
    const DirectorState fresh;
    const DirectorState& d = director_state;
    EXPECT_EQ(d.effect_id, 0);
    EXPECT_EQ(d.background, Background::none);
    EXPECT_FALSE(d.radial_blur_pass || d.raster_bars_pass || d.mirror_pass || d.text3d_layer ||
                 d.emblem_layer || d.logo_layer || d.triangle_layer || d.console_layer);
    EXPECT_EQ(d.radial_value1, fresh.radial_value1);
    EXPECT_EQ(d.radial_value2, fresh.radial_value2);
    EXPECT_EQ(d.text3d_color.r, 1.0f);
    EXPECT_EQ(d.text3d_color.b, 1.0f);
    EXPECT_EQ(d.text3d_rotation.x, 0.0f);
    EXPECT_EQ(d.text3d_offset_z, 0.0f);
    EXPECT_EQ(d.bg_type, 0);
    EXPECT_EQ(d.clear_color.r, 0.0f);
    EXPECT_TRUE(d.use_bloom && d.use_glow);
    // Kept: placement, text, screen clock; flash/beat run on; sync1 is stopped and reset.
    EXPECT_EQ(d.logo_y, logo_y);
    EXPECT_EQ(d.triangle_y, triangle_y);
    EXPECT_EQ(d.current_text, text);
    EXPECT_EQ(d.screen_start, 3.0f);
    EXPECT_EQ(sync_state.flash.rate, 1.5f);
    EXPECT_TRUE(sync_state.beat.active);
    EXPECT_EQ(sync_state.beat.value, 0.5f);
    EXPECT_FALSE(sync_state.sync1.active);
    EXPECT_EQ(sync_state.sync1.value, 1.0f);
    EXPECT_EQ(sync_state.pulses[3].rate, 1.0f);
}

TEST_F(DirectorTest, SetUpPlacementsAt1280x720) {
    setup_screen(5);
    // Integer division matters here: 615 / 2 is 307, so the logo sits at 331. Effect 12 uses the
    // same centre without the 24-pixel shift, and the triangle differs by the same 24 (366 against
    // 342).
    EXPECT_EQ(director_state.logo_y, (720 - 105) / 2 + 24);
    EXPECT_EQ(director_state.triangle_x, 640);
    EXPECT_EQ(director_state.triangle_y, 366);
    setup_screen(12);
    EXPECT_EQ(director_state.logo_y, (720 - 105) / 2);
    EXPECT_EQ(director_state.triangle_y, 342);
    setup_screen(18);
    EXPECT_EQ(director_state.console_text_x, 640 - 6 - 60 - 83 * 6);
    EXPECT_EQ(director_state.clear_color.g, 0.1875f);
    setup_screen(16);
    EXPECT_EQ(director_state.console_text_x, 0);
    setup_screen(15);
    EXPECT_EQ(director_state.current_text, empty_screen_text);
    // Even the empty text reports a width of 1 rather than 0.
    EXPECT_EQ(text_metrics.text_widest, 1);
    EXPECT_EQ(text_metrics.text_breaks, 0);
}

TEST_F(DirectorTest, EmblemSetUpClosesEveryBarUntilTheFirstPulse) {
    // One slot is given non-default values first, so the loop below can tell a real reset from
    // slots that were never touched.
    sync_state.pulses[2] = Pulse{5.0f, 0.5f};
    setup_screen(1);
    for (const Pulse& p : sync_state.pulses) {
        EXPECT_EQ(p.start, 0.0f);
        EXPECT_EQ(p.rate, 1.0f);
    }
    // The slot is advanced before a pulse is stored, so -1 makes the first pulse land in slot 0.
    EXPECT_EQ(sync_state.pulse_slot, -1);
}

TEST_F(DirectorTest, Effect17FadesLogoAndBarsWithEffect5sClock) {
    frame(1.0f);
    run_until(1.0f + 222.70f, 0.05f);
    // Effect 17 takes over at 222.72 s (116 bars), so the clock must be read while effect 5 is
    // still showing; the assert stops the test if the schedule has moved.
    ASSERT_EQ(director_state.effect_id, 5);
    const float clock5 = director_state.screen_start;
    run_until(1.0f + 222.75f, 0.05f);
    ASSERT_EQ(director_state.effect_id, 17);
    EXPECT_EQ(director_state.screen_start, clock5);
    EXPECT_EQ(sync_state.sync1.value, 0.0f);
    // Envelopes run on animation time, about 1.745 units a second, and end at a phase of pi / 2. A
    // rate of 0.2 therefore lasts 1.571 / (1.745 x 0.2) = 4.5 s.
    EXPECT_EQ(sync_state.sync2.rate, 0.2f);
    // This stops 10 ms short of bar 118 (226.56 s), close to the end of the two-bar fade.
    run_until(1.0f + 226.55f, 0.05f);
    ASSERT_EQ(director_state.effect_id, 17);
    // 3.84 s into a 4.5 s rising curve: the logo is nearly gone.
    EXPECT_NEAR(director_state.logo_intensity, 0.03, 0.02);
    EXPECT_EQ(director_state.bars_alpha, sync_state.fade.value);
    EXPECT_LT(director_state.bars_alpha, 0.1f);
}

}  // namespace
