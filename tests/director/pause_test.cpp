// A sync editor's pause, resume and jumps: the music stops and plays on from the held time, the
// production clock and the animation stand still while held, and a jump backwards sets up the
// screen there at once with the music moved along.
#include <cmath>

#include "director_fixture.h"

namespace {

TEST_F(DirectorTest, PauseHoldsTheClocksAndResumeWaitsForTheMusic) {
    run_until(20.0f);
    ASSERT_TRUE(sync_state.audio_clock);
    const float paused_at = sync_state.demo_time;
    const float anim_at = frame_clock.anim_time;
    const int stops = fake_music.stops;
    director_pause(true);
    EXPECT_TRUE(director_paused());
    EXPECT_EQ(fake_music.stops, stops + 1);
    EXPECT_TRUE(fake_music.all_calls_locked);
    run_until(25.0f);  // the audio position runs on (silence) all the while
    EXPECT_EQ(sync_state.demo_time, paused_at);
    EXPECT_EQ(frame_clock.anim_time, anim_at);

    const int plays = fake_music.plays;
    director_pause(false);
    EXPECT_FALSE(director_paused());
    EXPECT_EQ(fake_music.plays, plays + 1);
    EXPECT_EQ(fake_music.last_play_position, static_cast<uint32_t>(std::lround(paused_at * 1000.0f)));
    // Held until the output has played what it had written before the music came back ...
    run_until(25.0f + 0.3f);
    EXPECT_EQ(sync_state.demo_time, paused_at);
    EXPECT_EQ(frame_clock.anim_time, anim_at);
    // ... then on from the held time as the music is heard.
    run_until(25.0f + 0.3715f + 1.0f);
    EXPECT_NEAR(sync_state.demo_time, paused_at + 1.0f, 1.0f / 60.0f + 1e-3f);
    EXPECT_GT(frame_clock.anim_time, anim_at);
    EXPECT_LT(frame_clock.anim_time - anim_at, (1.0f + 1.0f / 60.0f) * 100.0f * 3.1415927f / 180.0f);
}

TEST_F(DirectorTest, JumpBackwardsSetsUpTheScreenThereWithTheMusic) {
    run_until(0.5f);
    director_jump(100.0f);
    EXPECT_EQ(director_state.screen_index, 9);  // caught up within the call
    run_until(2.0f);
    const int screen_at_10s = schedule_position_at(10.0f);
    director_jump(10.0f);
    EXPECT_EQ(director_state.screen_index, screen_at_10s);
    EXPECT_EQ(fake_music.last_play_position, 10000u);
    EXPECT_EQ(sync_state.demo_time, 10.0f);
    run_until(2.0f + 0.3715f + 0.5f);
    EXPECT_NEAR(sync_state.demo_time, 10.5f, 1.0f / 60.0f + 1e-3f);
    EXPECT_EQ(director_state.screen_index, screen_at_10s);
}

TEST_F(DirectorTest, JumpWhilePausedStaysPausedWithTheMusicStopped) {
    run_until(5.0f);
    director_pause(true);
    const int plays = fake_music.plays;
    director_jump(60.0f);
    EXPECT_TRUE(director_paused());
    run_until(8.0f);
    EXPECT_EQ(sync_state.demo_time, 60.0f);
    EXPECT_EQ(fake_music.plays, plays);  // nothing played from 60 s yet
    director_pause(false);
    EXPECT_EQ(fake_music.last_play_position, 60000u);
}

// Without sound the production runs on the frame clock: the first frame after the resume shows
// the held time itself, however long ago the last frame was.
TEST_F(DirectorTest, OnTheFrameClockTheResumeGoesOnFromTheHeldTime) {
    fake_music.running = false;
    fake_music.negative_reads = 1 << 30;
    run_until(3.0f);
    ASSERT_FALSE(sync_state.audio_clock);
    director_pause(true);
    director_jump(50.0f);
    run_until(4.0f);
    director_pause(false);
    frame(4.25f);
    EXPECT_EQ(sync_state.demo_time, 50.0f);
    frame(4.5f);
    EXPECT_NEAR(sync_state.demo_time, 50.25f, 1e-4f);
}

}  // namespace
