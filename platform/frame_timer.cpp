/*
 * Turns the platform's performance counter into seconds: the constructor fixes the frequency and
 * origin once, and update measures each later reading against them, so elapsed stays 0 until the
 * first update.
 */
#include "platform/frame_timer.h"

#include "platform/platform.h"

FrameTimer* frame_timer = nullptr;

FrameTimer::FrameTimer() {
    const auto& os = platform::backend();
    counts_per_second = os.performance_frequency();
    counts_per_second_d = static_cast<double>(counts_per_second);
    origin = os.performance_counter();
    origin_d = static_cast<double>(origin);
    now = origin;
    now_d = origin_d;
}

void FrameTimer::update() {
    now = platform::backend().performance_counter();
    now_d = static_cast<double>(now);
    elapsed = static_cast<float>((now_d - origin_d) / counts_per_second_d);
}
