/*
 * Runs one frame's logic in a fixed order, then draws it or only keeps later frames consistent.
 * Clocks come first, the schedule may then change the screen, and the envelopes are updated before
 * the scene's drives read them.
 */
#include "director/frame.h"

#include <algorithm>

#include "director/director.h"
#include "director/director_state.h"
#include "director/frame_clock.h"
#include "director/layers.h"
#include "director/music_sync.h"
#include "director/production_model.h"

void director_set_up_schedule() {
    compute_schedule();
    setup_screen(schedule_scene(director_state.screen_index));
}

namespace {

float envelope_value(const SyncState& s, Envelope e) {
    switch (e) {
    case Envelope::flash: return s.flash.value;
    case Envelope::fade: return s.fade.value;
    case Envelope::sync1: return s.sync1.value;
    case Envelope::sync2: return s.sync2.value;
    case Envelope::beat: return s.beat.value;
    }
    return 0.0f;
}

}  // namespace

void update_layer_values() {
    const Scene* scene = current_scene();
    if (scene == nullptr) return;
    DirectorState& d = director_state;
    // Drives overwrite their target from the base each frame, so nothing accumulates. An inverted
    // drive of scale 2 at envelope 0.75 gives 0.5; the factor is capped at 1 but has no lower
    // limit.
    for (const FrameDrive& drive : scene->drives) {
        const float e = envelope_value(sync_state, drive.source);
        const float k = drive.scale * (drive.inverted ? 1.0f - e : e);
        const float f = std::min(k, 1.0f);
        if (drive.target == FrameDrive::Target::colour)
            d.*drive.colour = {drive.base.r * f, drive.base.g * f, drive.base.b * f};
        else
            d.*drive.number = drive.base.r * f;
    }
}

bool compose_frame(float timer_seconds, bool draw) {
    advance_frame_clock(timer_seconds);
    update_demo_time();
    advance_schedule();
    update_sync();
    update_envelopes();
    // Taken after advance_schedule, because a set-up may have just moved screen_start.
    frame_clock.screen_time = frame_clock.anim_time - director_state.screen_start;
    update_layer_values();
    if (draw)
        render_frame();
    else
        skip_frame();
    return true;
}


void skip_frame() {
    if (director_state.bands_layer) skip_bands();
}
