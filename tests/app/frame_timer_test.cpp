/*
 * Drives FrameTimer from a scripted counter, the real one and the virtual clock, checking that
 * elapsed is counter ticks since construction divided by the backend's frequency.
 */
#include <gtest/gtest.h>

#include "fake_platform.h"
#include "platform/frame_timer.h"
#include "platform/virtual_clock.h"

namespace {

TEST(app_frame_timer, counts_from_creation_in_seconds) {
    FakePlatformGuard guard;
    guard.fake().frequency = 1000;
    guard.fake().counter = 5000;
    FrameTimer timer;
    guard.fake().counter = 5250;
    timer.update();
    EXPECT_FLOAT_EQ(timer.elapsed, 0.25f);
    // The expected value is (5250 + 3600000 - 5000) / 1000 = 3600.25, so the quarter second
    // survives an hour in a float.
    guard.fake().counter = 5250 + 3600 * 1000;  // an hour later
    timer.update();
    EXPECT_FLOAT_EQ(timer.elapsed, 3600.25f);
}

TEST(app_frame_timer, real_counter_never_goes_back) {
    FrameTimer timer;
    float previous = -1.0f;
    for (int i = 0; i < 10000; ++i) {
        timer.update();
        ASSERT_GE(timer.elapsed, previous);
        previous = timer.elapsed;
    }
}

TEST(app_frame_timer, virtual_clock_steps_exactly_one_frame) {
    FakePlatformGuard guard;
    platform::enable_virtual_clock(60);
    FrameTimer timer;
    timer.update();
    EXPECT_EQ(timer.elapsed, 0.0f);
    // Each advance adds 176400 ticks at 176400 * 60 ticks per second, so 90 of them make 90 / 60 =
    // 1.5 s.
    for (int i = 0; i < 90; ++i) platform::advance_virtual_clock();
    timer.update();
    EXPECT_FLOAT_EQ(timer.elapsed, 1.5f);
    EXPECT_EQ(platform::backend().performance_frequency(), 176400 * 60);
    // One frame is a whole number of audio bytes: 176,400 / 60.
    EXPECT_EQ(platform::backend().performance_counter() / 60, 90 * 2940);
    platform::set_platform_backend(nullptr);
}

}  // namespace
