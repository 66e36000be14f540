// The production's wall clock: seconds since creation on the performance counter.
#pragma once

#include <cstdint>

class FrameTimer {
public:
    // Reads the counter frequency, then the counter into the origin.
    FrameTimer();
    // Reads the counter and sets elapsed = (now - origin) / counts_per_second, computed in double
    // precision and stored as a float. Every reader updates first.
    void update();

    int64_t counts_per_second = 0;
    int64_t origin = 0;
    int64_t now = 0;
    double counts_per_second_d = 0.0;
    double origin_d = 0.0;
    double now_d = 0.0;
    float elapsed = 0.0f;
};

// Created by start-up, destroyed by window teardown; null outside that span.
extern FrameTimer* frame_timer;
