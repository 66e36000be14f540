// The frame clock and the frame-rate statistics of draw_frame (main thread).
#pragma once

struct FrameClock {
    int frame_count = 0;
    float clock_now = 0.0f, clock_prev = 0.0f;  // frame timer readings, seconds
    float anim_time = 0.0f;  // clock_now in radians at 100 degrees per second
    float fps = 0.0f, fps_sum = 0.0f, fps_average = 0.0f;
    float fps_min = 32768.0f, fps_max = 0.0f;
    float screen_time = 0.0f;  // anim_time - screen_start: every shader's "time"
    bool held = false;          // the animation stands still (a sync editor's pause)
    float held_seconds = 0.0f;  // timer seconds it has stood still in all
};

extern FrameClock frame_clock;

// The start of a frame: counts it, takes the timer reading and updates the statistics.
void advance_frame_clock(float timer_seconds);
// Everything back to the state at program start (tests).
void reset_frame_clock();
