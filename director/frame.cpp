#include "director/frame.h"

#include <algorithm>

#include "director/director.h"
#include "director/director_state.h"
#include "director/frame_clock.h"
#include "director/layers.h"
#include "director/music_sync.h"

void director_set_up_schedule() {
    compute_schedule();
    setup_screen(screen_order[director_state.screen_index]);
}

void update_layer_values() {
    DirectorState& d = director_state;
    const SyncState& s = sync_state;
    const Rgb credit = {0.875f, 0.625f, 0.375f};
    float k = -1.0f;
    switch (d.effect_id) {
    case 10:
    case 13:
        d.text3d_offset_z = -8.0f;
        k = 12.0f * s.sync1.value;
        break;
    case 15:
        d.text3d_offset_z = -8.0f;
        k = 2.0f * (1.0f - s.sync2.value);
        break;
    case 17:
        d.bars_alpha = s.fade.value;
        d.logo_intensity = 1.0f - s.sync2.value;
        break;
    default:
        break;
    }
    if (k >= 0.0f) {
        const float f = std::min(k, 1.0f);
        d.text3d_color = {credit.r * f, credit.g * f, credit.b * f};
    }
}

namespace {
void (*frame_values_hook)() = nullptr;
}  // namespace

void set_frame_values_hook(void (*hook)()) { frame_values_hook = hook; }

bool compose_frame(float timer_seconds, bool draw) {
    advance_frame_clock(timer_seconds);
    update_demo_time();
    advance_schedule();
    update_sync();
    update_envelopes();
    frame_clock.screen_time = frame_clock.anim_time - director_state.screen_start;
    update_layer_values();
    if (frame_values_hook) frame_values_hook();
    if (draw)
        render_frame();
    else
        skip_frame();
    return true;
}


void skip_frame() {
    if (director_state.bands_layer) skip_bands();
}
