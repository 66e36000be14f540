// Starting the production somewhere in the middle, for anyone checking one screen.
#include "director/director.h"
#include "director/director_state.h"
#include "director/music_sync.h"

#include "director/frame_clock.h"
#include "director/production_model.h"

// Finds the first position whose end lies after the given time. With ends at 10, 20 and 30, time
// 10 gives position 1, because an end belongs to the next screen, and 45 stays at the last, 2. An
// empty schedule gives 0.
int schedule_position_at(float seconds) {
    int position = 0;
    while (position < schedule_length() - 1 && screen_end_time(position) <= seconds) ++position;
    return position;
}

float screen_start_time(int position) { return position > 0 ? screen_end_time(position - 1) : 0.0f; }

// Moves only the music; setting up the returned position is left to the caller.
int director_seek(float seconds) {
    seek_music(seconds);
    return schedule_position_at(seconds);
}

void director_resume_at(float seconds, bool move_music) {
    const Production* p = installed_production();
    if (p == nullptr || schedule_length() == 0) return;
    if (move_music) seek_music(seconds);
    sync_state.demo_time = seconds;
    const int position = schedule_position_at(seconds);
    DirectorState& d = director_state;
    d.screen_index = position;
    setup_screen_keeping_music(schedule_scene(position));
    // A scene that runs on with the clock of the one before: the clock started with the first of them.
    int first = position;
    // The range check keeps a scene number outside the production from indexing its scenes; such a
    // scene ends the walk back.
    auto runs_on = [&](int at) {
        const int scene = schedule_scene(at);
        return scene >= 0 && static_cast<size_t>(scene) < p->scenes.size() &&
               p->scenes[static_cast<size_t>(scene)].clock == ClockRule::run_on;
    };
    while (first > 0 && runs_on(first)) --first;
    // Back-dates the start so the screen clock reads as if the run had played through: at time 25,
    // with the run's first screen starting at 10, it lies 15 before anim_time.
    d.screen_start = frame_clock.anim_time - (seconds - screen_start_time(first));
}

// Restarts the music only while position 0 is current and its scene asks for it, so a call after
// the production has moved on changes nothing.
void director_music_ready() {
    const Production* p = installed_production();
    const int scene = schedule_scene(0);
    if (p == nullptr || scene < 0 || static_cast<size_t>(scene) >= p->scenes.size()) return;
    if (director_state.screen_index != 0 || !p->scenes[static_cast<size_t>(scene)].restart_music) return;
    if (!music_link_installed()) set_music_link(default_music_link());
    restart_music();
}
