#include "synth/dc_blocker.h"

#include "synth/numeric.h"

void dc_blocker_reset(DcBlocker& blocker) {
    blocker.x_prev = 0.0f;
    blocker.y_prev = 0.0f;
}

void stereo_dc_blocker_reset(StereoDcBlocker& blocker) {
    dc_blocker_reset(blocker.side[0]);
    dc_blocker_reset(blocker.side[1]);
}

namespace {

void process_side(DcBlocker& blocker, float pole, float* buffer, uint32_t n, uint32_t stride) {
    float x_prev = blocker.x_prev;
    float y_prev = blocker.y_prev;
    for (uint32_t i = 0; i < n; ++i) {
        const float x = buffer[i * stride];
        float y = x - x_prev + pole * y_prev;
        // Adding and removing the offset in float flushes outputs too small to register next to 2^-18 to
        // zero, so the decaying tail ends in 0 instead of a run of denormals. Must not be simplified away.
        y = (y + denormal_offset) - denormal_offset;
        buffer[i * stride] = y;
        x_prev = x;
        y_prev = y;
    }
    blocker.x_prev = x_prev;
    blocker.y_prev = y_prev;
}

}  // namespace

void dc_blocker_process(DcBlocker& blocker, float pole, float* buffer, uint32_t n) {
    process_side(blocker, pole, buffer, n, 1);
}

void stereo_dc_blocker_process(StereoDcBlocker& blocker, float pole, float* pairs, uint32_t n) {
    // Both sides in one loop: two independent chains overlap, where one side after the other waits on
    // each chain's latency. Each side performs process_side's operations in the same order.
    float x_left = blocker.side[0].x_prev, y_left = blocker.side[0].y_prev;
    float x_right = blocker.side[1].x_prev, y_right = blocker.side[1].y_prev;
    for (uint32_t i = 0; i < n; ++i) {
        const float l = pairs[2 * i];
        const float r = pairs[2 * i + 1];
        float yl = l - x_left + pole * y_left;
        float yr = r - x_right + pole * y_right;
        yl = (yl + denormal_offset) - denormal_offset;
        yr = (yr + denormal_offset) - denormal_offset;
        pairs[2 * i] = yl;
        pairs[2 * i + 1] = yr;
        x_left = l;
        y_left = yl;
        x_right = r;
        y_right = yr;
    }
    blocker.side[0].x_prev = x_left;
    blocker.side[0].y_prev = y_left;
    blocker.side[1].x_prev = x_right;
    blocker.side[1].y_prev = y_right;
}
