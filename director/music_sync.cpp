#include "director/music_sync.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "director/director_state.h"
#include "director/frame_clock.h"
#include "director/screen_texts.h"

SyncState sync_state;

namespace {

void nothing() {}
void play_nothing(uint32_t) {}
int32_t no_position() { return -65536; }
bool no() { return false; }

// Until a link is installed there is no output: the frame clock runs the show.
MusicLink music_link = {nothing, nothing, nothing, play_nothing, no_position, no, no};
bool link_installed = false;

// One bar (order) of the music and one of its 64 rows, as single-precision constants.
constexpr float order_seconds = 1.92f;
constexpr float row_seconds = 0.03f;
constexpr float half_pi = 1.5707964f;

// Longest the restart waits for the output to leave its initial silent ring (one ring is
// 371.5 ms); an output that does not get there in this time is treated as not playing.
constexpr auto restart_wait_limit = std::chrono::milliseconds(1500);

}  // namespace

void set_music_link(const MusicLink& link) {
    music_link = link;
    link_installed = true;
}

bool music_link_installed() { return link_installed; }

void reset_sync_state() { sync_state = SyncState{}; }

void update_demo_time() {
    SyncState& s = sync_state;
    if (s.audio_clock) {
        s.demo_time = static_cast<float>(music_link.position_bytes()) / 176400.0f - s.clock_offset;
    } else {
        // Without sound: the frame clock, re-based at each restart so that the production also
        // repeats from its start (the offset is 0 until the first restart).
        s.demo_time = frame_clock.clock_now - s.clock_offset;
    }
}

void restart_music() {
    SyncState& s = sync_state;
    music_link.lock();
    music_link.stop();
    music_link.play_from(0);
    music_link.unlock();

    // A failed output never reports a non-negative position: the production then runs on its
    // frame clock, without sound. On the caller's thread the ring only moves between frames, so
    // the first frames show a negative demo time that counts up to 0 as the silence plays out.
    s.clock_offset = frame_clock.clock_now;
    if (!music_link.output_running()) return;
    if (!music_link.output_on_caller_thread()) {
        // Sleep through the silence still to play, in steps of at most 20 ms so that a position that
        // stalls is noticed, and a few times more at the end rather than spinning on the sound lock.
        const auto give_up = std::chrono::steady_clock::now() + restart_wait_limit;
        for (int32_t position; (position = music_link.position_bytes()) < 0;) {
            if (std::chrono::steady_clock::now() > give_up) return;
            const int64_t to_play_ms = -static_cast<int64_t>(position) * 1000 / 176400;
            std::this_thread::sleep_for(std::chrono::milliseconds(std::clamp<int64_t>(to_play_ms, 1, 20)));
        }
    }
    s.audio_clock = true;
}

void seek_music(float seconds) {
    SyncState& s = sync_state;
    const uint32_t milliseconds = static_cast<uint32_t>(std::lround(static_cast<double>(seconds) * 1000.0));
    music_link.lock();
    music_link.stop();
    music_link.play_from(milliseconds);
    music_link.unlock();
    s.clock_offset = frame_clock.clock_now - seconds;
}

void trigger(SyncEnvelope& envelope) {
    envelope.start = frame_clock.anim_time;
    envelope.active = true;
}

void add_pulse(float rate) {
    SyncState& s = sync_state;
    s.pulse_slot += 1;
    if (s.pulse_slot > pulse_count - 1) s.pulse_slot = 0;
    s.pulses[s.pulse_slot] = Pulse{frame_clock.anim_time, rate};
}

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
