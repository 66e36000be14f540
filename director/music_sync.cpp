#include "director/music_sync.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "director/director_state.h"
#include "director/frame_clock.h"
#include "director/screen_texts.h"

namespace {

// One bar (order) of the music and one of its 64 rows, as single-precision constants.
constexpr float order_seconds = 1.92f;
constexpr float row_seconds = 0.03f;
constexpr float half_pi = 1.5707964f;

}  // namespace

void next_greeting() {
    SyncState& s = sync_state;
    s.greeting_index += 1;
    if (s.greeting_index > greeting_count) s.greeting_index = 0;
    director_state.current_text = screen_texts[9 + s.greeting_index];
    restart_text();
    trigger(s.sync2);
}

namespace {

// Emblem screen: the pulse interval shrinks over the orders while the pulses get slower.
struct PulseStep {
    int first_order, last_order, divisor;
    float rate;
};

constexpr PulseStep pulse_steps[] = {
    {3, 6, 32, 1.5f},   {7, 10, 16, 1.375f}, {11, 12, 11, 1.25f},
    {13, 14, 8, 1.125f}, {15, 16, 5, 1.0f},   {17, 18, 4, 0.875f},
    {19, 20, 3, 0.75f},  {21, 22, 2, 0.625f}, {23, 26, 1, 0.5f},
};

bool is_beat_effect(int effect) {
    switch (effect) {
    case 2: case 3: case 4: case 6: case 7: case 11: case 12: case 15: case 20:
        return true;
    default:
        return false;
    }
}

void apply_rules(int order, int row) {
    SyncState& s = sync_state;
    const bool half_bar = row % 32 == 16;  // rows 16 and 48

    if (director_state.effect_id == 1) {
        for (const PulseStep& step : pulse_steps) {
            if (order >= step.first_order && order <= step.last_order) {
                if (row % step.divisor == 0) add_pulse(step.rate);
                break;
            }
        }
        if (order == 26 && row == 56) setup_screen(11);
    }
    const int effect = director_state.effect_id;  // may be 11 now
    if (effect == 3 && half_bar) trigger(s.sync2);
    if (effect == 7 || effect == 12) {
        if ((row == 56 && order != 34) || (order == 30 && (row == 58 || row == 60 || row == 62)))
            trigger(s.sync1);
    }
    if (effect == 15 && half_bar) next_greeting();
    if (is_beat_effect(effect) && half_bar) {
        trigger(s.beat);
        if (effect == 2) trigger(s.sync2);
        if (effect == 4 || effect == 15) trigger(s.sync1);
    }
}

}  // namespace

void update_sync() {
    SyncState& s = sync_state;
    const double t = s.demo_time;
    const double order = std::floor(t / static_cast<double>(order_seconds));
    const double row =
        std::floor((t - order * static_cast<double>(order_seconds)) / static_cast<double>(row_seconds));
    s.order = static_cast<int>(order);
    s.row = static_cast<int>(row);
    if (s.row == s.last_row) return;
    s.last_row = s.row;
    apply_rules(s.order, s.row);
}

namespace {

void update_envelope(SyncEnvelope& e, bool rising) {
    if (!e.active) return;
    const float phase = (frame_clock.anim_time - e.start) * e.rate;
    e.value = rising ? std::sin(phase) : 1.0f - std::sin(phase);
    if (phase > half_pi) {
        e.value = rising ? 1.0f : 0.0f;
        e.active = false;
    }
}

}  // namespace

void update_envelopes() {
    SyncState& s = sync_state;
    update_envelope(s.sync1, false);
    update_envelope(s.sync2, true);
    update_envelope(s.beat, false);
    update_envelope(s.flash, false);
    update_envelope(s.fade, false);
}
