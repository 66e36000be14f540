// draw_frame: the frame timer and the production's music link around compose_frame. Kept apart
// from the rest so that the director's logic links without the audio side.
#include "director/director.h"
#include "director/frame.h"
#include "director/music_sync.h"
#include "platform/frame_timer.h"

bool draw_frame(bool draw) {
    if (!music_link_installed()) set_music_link(default_music_link());
    float seconds = 0.0f;
    if (frame_timer != nullptr) {
        frame_timer->update();
        seconds = frame_timer->elapsed;
    }
    return compose_frame(seconds, draw);
}
