/*
 * Turns the production clock into a bar and row, runs the current scene's events when the row
 * changes, and moves the envelopes along a quarter sine. update_sync works from demo_time as it
 * finds it, while update_envelopes works from anim_time. Both keep their results in the shared
 * sync_state.
 */
#include "director/music_sync.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "director/director_state.h"
#include "director/frame_clock.h"
#include "director/production_model.h"
#include "director/screen_texts.h"

namespace {

// One bar (order) of the music and one of its 64 rows, as single-precision constants.
constexpr float order_seconds = 1.92f;
constexpr float row_seconds = 0.03f;
constexpr float half_pi = 1.5707964f;

}  // namespace

void next_greeting() {
    SyncState& s = sync_state;
    const Scene* scene = current_scene();
    const int count = scene != nullptr ? static_cast<int>(scene->greetings.size()) : 0;
    if (count > 0) {
        // Stepping comes before the lookup, so an index of -1 gives the first text; with three
        // greetings, 2 wraps to 0.
        s.greeting_index += 1;
        if (s.greeting_index > count - 1 || s.greeting_index < 0) s.greeting_index = 0;
        const int text = scene->greetings[static_cast<size_t>(s.greeting_index)];
        director_state.current_text = installed_production()->texts[static_cast<size_t>(text)].c_str();
        restart_text();
    }
    // Runs even when the scene has no greetings.
    trigger(s.sync2);
}

namespace {

bool matches(const SyncEvent& e, int order, int row) {
    // The interval test comes first because the modulo would divide by zero. Interval 16 with
    // offset 4 matches rows 4, 20, 36 and 52.
    if (e.interval <= 0 || order < e.first_bar || order > e.last_bar || row % e.interval != e.offset) return false;
    for (int bar : e.except_bars)
        if (bar == order) return false;
    return true;
}

// The current scene's events of this row, in their order. An event that sets up another scene
// ends them; that scene's events of the row follow (they cannot switch scene again).
void apply_rules(int order, int row) {
    const Scene* scene = current_scene();
    for (int pass = 0; pass < 2 && scene != nullptr; ++pass) {
        const Scene* next = nullptr;
        for (const SyncEvent& e : scene->events) {
            if (!matches(e, order, row)) continue;
            trigger_envelopes(e.trigger_mask);
            if (e.pulse_rate >= 0.0f) add_pulse(e.pulse_rate);
            // Done before any scene change, so the text comes from the outgoing scene's list.
            if (e.next_greeting) next_greeting();
            if (e.scene >= 0 && pass == 0) {
                setup_screen(e.scene);
                next = current_scene();
                break;
            }
        }
        scene = next;
    }
}

}  // namespace

void update_sync() {
    SyncState& s = sync_state;
    const double t = s.demo_time;
    // At t = 5.0 the order is 2 (3.84 s), and the remaining 1.16 s gives row 38.
    const double order = std::floor(t / static_cast<double>(order_seconds));
    const double row =
        std::floor((t - order * static_cast<double>(order_seconds)) / static_cast<double>(row_seconds));
    s.order = static_cast<int>(order);
    s.row = static_cast<int>(row);
    // Several frames fall within one row; without this its events would repeat on each.
    if (s.row == s.last_row) return;
    s.last_row = s.row;
    apply_rules(s.order, s.row);
}

namespace {

void update_envelope(SyncEnvelope& e, bool rising) {
    if (!e.active) return;
    const float phase = (frame_clock.anim_time - e.start) * e.rate;
    e.value = rising ? std::sin(phase) : 1.0f - std::sin(phase);
    // Past the quarter wave the sine would turn back, so the end value is pinned and held. At rate
    // 2 that comes after about 0.79 s.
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
