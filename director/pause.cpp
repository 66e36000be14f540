// A sync editor's hold on the production: pausing, playing on and jumping to any time, backwards
// too, with the music following.
#include "director/director.h"
#include "director/director_state.h"
#include "director/frame.h"
#include "director/frame_clock.h"
#include "director/music_clock.h"

bool director_paused() { return sync_state.held && sync_state.paused; }

void director_pause(bool paused) {
    if (paused == director_paused()) return;
    hold_music(paused, paused ? sync_state.demo_time : sync_state.held_time);
}

void director_jump(float seconds) {
    DirectorState& d = director_state;
    const bool paused = director_paused();
    int position = 0;
    while (position < screen_count - 1 && screen_end_times[position] <= seconds) ++position;
    if (position < d.screen_index) {
        // Behind the current screen: the schedule starts over from the first one.
        d.screen_index = 0;
        setup_screen(screen_order[0]);
    }
    hold_music(paused, seconds);
    // The schedule catches up one screen per frame, each set up on the way without drawing.
    for (int i = 0; i < screen_count && d.screen_index != position; ++i) compose_frame(frame_clock.clock_now, false);
    // A screen on the way may have restarted the music (the first console does): take it back.
    hold_music(paused, seconds);
}
