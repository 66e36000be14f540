// A sync editor's hold on the production: pausing, playing on and jumping to any time, backwards
// too, with the music following.
#include "director/director.h"
#include "director/director_state.h"
#include "director/music_clock.h"

bool director_paused() { return sync_state.held && sync_state.paused; }

void director_pause(bool paused) {
    if (paused == director_paused()) return;
    hold_music(paused, paused ? sync_state.demo_time : sync_state.held_time);
}

void director_jump(float seconds) {
    const bool paused = director_paused();
    // The screen under `seconds` set up with its clock as if played there, the music left alone ...
    director_resume_at(seconds, false);
    // ... then the music moved there (or kept stopped) and the clock held until it is heard.
    hold_music(paused, seconds);
}
