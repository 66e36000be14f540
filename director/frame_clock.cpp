/*
 * Turns frame timer readings into the animation clock and frame-rate statistics, once per frame.
 */
#include "director/frame_clock.h"

#include "director/director.h"

FrameClock frame_clock;

void reset_frame_statistics() {
    frame_clock.fps_min = 32768.0f;
    frame_clock.fps_max = 0.0f;
}

void reset_frame_clock() { frame_clock = FrameClock{}; }

void advance_frame_clock(float timer_seconds) {
    FrameClock& c = frame_clock;
    c.frame_count += 1;
    c.clock_prev = c.clock_now;
    c.clock_now = timer_seconds;
    // Time spent held is subtracted below, so the animation resumes without a jump.
    if (c.held) c.held_seconds += c.clock_now - c.clock_prev;
    // With nothing held, 1.8 s is 180 degrees, about 3.14.
    c.anim_time = (c.clock_now - c.held_seconds) * 100.0f * 3.1415927f / 180.0f;
    // Equal readings give an infinite rate and a step below 1 ms one above 1000: both count as 0.
    float fps = 1.0f / (c.clock_now - c.clock_prev);
    if (fps < 0.0f) fps = 0.0f;
    if (fps > 1000.0f) fps = 0.0f;
    c.fps = fps;
    c.fps_sum += fps;
    // Frames counted as 0 still lower the average.
    c.fps_average = c.fps_sum / static_cast<float>(c.frame_count);
    if (fps < c.fps_min) c.fps_min = fps;
    if (fps > c.fps_max) c.fps_max = fps;
}
