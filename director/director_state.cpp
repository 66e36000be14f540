#include "director/director_state.h"

#include "director/frame_clock.h"
#include "director/music_clock.h"
#include "director/sync_state.h"
#include "director/screen_texts.h"
#include "gl/shell_state.h"

const int32_t screen_order[screen_count] = {0, 16, 18, 19, 1, 7, 12, 2, 3, 8, 10,
                                             13, 14, 4, 15, 6, 20, 9, 5, 17, 21};
const int32_t screen_bars[screen_count] = {0, 1, 1, 1, 24, 4, 4, 8, 8, 8, 4,
                                            4, 2, 8, 8, 4, 4, 16, 7, 2, 8};
float screen_end_times[screen_count];

DirectorState director_state;

void reset_director_state() {
    director_state = DirectorState{};
    director_state.current_text = empty_screen_text;
    text_metrics = measure_text(director_state.current_text);
}

void compute_schedule() {
    const float bar_seconds = 1.92f;
    long double end = 0.0L;
    for (int i = 0; i < screen_count; ++i) {
        end += static_cast<long double>(screen_bars[i]) * bar_seconds;
        screen_end_times[i] = static_cast<float>(end);
    }
}

void advance_schedule() {
    DirectorState& d = director_state;
    if (d.screen_index < screen_count && sync_state.demo_time >= screen_end_times[d.screen_index]) {
        d.screen_index += 1;
        if (d.screen_index > screen_count - 1) d.screen_index = 0;
        setup_screen(screen_order[d.screen_index]);
    }
}

namespace {

// Every field but the kept ones, in the order of the field list.
void apply_reset_list(DirectorState& d, int effect) {
    const DirectorState fresh;
    d.effect_id = effect;
    d.clear_color = fresh.clear_color;
    d.background = fresh.background;
    d.bg_type = fresh.bg_type;
    d.radial_blur_pass = fresh.radial_blur_pass;
    d.radial_value1 = fresh.radial_value1;
    d.radial_value2 = fresh.radial_value2;
    d.radial_color = fresh.radial_color;
    d.raster_bars_pass = fresh.raster_bars_pass;
    d.bars_number = fresh.bars_number;
    d.bars_alpha = fresh.bars_alpha;
    d.bars_speed = fresh.bars_speed;
    d.bars_limit = fresh.bars_limit;
    d.mirror_pass = fresh.mirror_pass;
    d.use_bloom = fresh.use_bloom;
    d.use_glow = fresh.use_glow;
    d.glow_step = fresh.glow_step;
    d.glow_value1 = fresh.glow_value1;
    d.glow_value2 = fresh.glow_value2;
    d.display_deform = fresh.display_deform;
    d.emblem_layer = d.skull_layer = d.logo_layer = d.triangle_layer = d.bands_layer = false;
    d.logo_intensity = fresh.logo_intensity;
    d.console_layer = d.cursor_blink = false;
    d.console_text_x = fresh.console_text_x;
    d.console_color = fresh.console_color;
    d.text3d_layer = false;
    d.text3d_advance = fresh.text3d_advance;
    d.text3d_line_height = fresh.text3d_line_height;
    d.text3d_color = fresh.text3d_color;
    d.text3d_base = fresh.text3d_base;
    d.text3d_offset_y = fresh.text3d_offset_y;
    d.text3d_offset_z = fresh.text3d_offset_z;
    d.text3d_rotation = fresh.text3d_rotation;

    // Envelope rates; sync1 and sync2 also lose their state. flash, fade and beat keep running.
    SyncState& s = sync_state;
    s.flash.rate = 1.5f;
    s.fade.rate = 0.2f;
    s.sync1.active = false;
    s.sync1.value = 1.0f;
    s.sync1.rate = 1.0f;
    s.sync2.active = false;
    s.sync2.value = 0.0f;
    s.sync2.rate = 1.0f;
    s.beat.rate = 2.0f;
}

void restart_clock(DirectorState& d) { d.screen_start = frame_clock.anim_time; }

void set_text(DirectorState& d, int index) { d.current_text = screen_texts[index]; }

}  // namespace

void setup_screen(int effect) {
    DirectorState& d = director_state;
    SyncState& s = sync_state;
    const ScreenLayout& m = shell.layout;
    const int w = shell.window_width;
    const int h = shell.window_height;
    const int ui = m.ui_scale;

    apply_reset_list(d, effect);

    switch (effect) {
    case 0:
        break;
    case 1:
        restart_clock(d);
        d.raster_bars_pass = true;
        d.mirror_pass = true;
        d.emblem_layer = true;
        for (Pulse& p : s.pulses) p = Pulse{0.0f, 1.0f};
        trigger(s.flash);
        break;
    case 2:
    case 3:
        restart_clock(d);
        d.background = effect == 2 ? Background::structure : Background::mountains;
        trigger(s.flash);
        s.sync1.rate = 0.25f;
        trigger(s.sync1);
        break;
    case 4:
        restart_clock(d);
        d.background = Background::tunnel;
        trigger(s.flash);
        trigger(s.sync1);
        break;
    case 5:
    case 17:
        if (effect == 5) restart_clock(d);  // effect 17 runs on with effect 5's clock
        d.raster_bars_pass = true;
        d.bars_number = 24.0f;
        d.bars_limit = 0.525f;
        d.bars_speed = 0.0f;
        d.background = Background::towers;
        d.logo_layer = true;
        d.logo_y = (h - m.logo_height) / 2 + 8 * ui;
        d.triangle_layer = true;
        d.triangle_x = w / 2;
        d.triangle_y = h / 2 + 2 * ui;
        d.text3d_layer = true;
        set_text(d, 26);
        d.text3d_offset_y = -4.575f;
        d.text3d_offset_z = -7.0f;
        if (effect == 5) {
            trigger(s.flash);
            s.sync1.rate = 0.25f;
            trigger(s.sync1);
        } else {
            trigger(s.fade);
            s.sync1.value = 0.0f;
            s.sync2.rate = s.fade.rate;
            trigger(s.sync2);
        }
        break;
    case 6:
    case 20:
        if (effect == 6) restart_clock(d);  // effect 20 runs on with effect 6's clock
        d.background = Background::sponge;
        d.radial_blur_pass = true;
        d.radial_value1 = 0.625f;
        d.radial_value2 = 0.9875f;
        if (effect == 6) {
            d.text3d_layer = true;
            set_text(d, 9);
            d.text3d_offset_y = 4.0f;
            d.text3d_offset_z = -4.0f;
            d.text3d_rotation.x = -45.0f;
            d.text3d_color = {0.875f, 0.625f, 0.375f};
        } else {
            d.radial_color = 0.0625f;
            d.bg_type = 1;
        }
        trigger(s.flash);
        s.sync1.value = 0.0f;
        trigger(s.sync1);
        break;
    case 7:
    case 12:
        if (effect == 7) restart_clock(d);  // effect 12 runs on with effect 7's clock
        d.background = Background::grid;
        d.raster_bars_pass = true;
        if (effect == 7) {
            d.bars_number = 12.0f;
            d.bars_speed = 0.5f;
            set_text(d, 5);
            d.text3d_offset_y = -3.0f;
            d.text3d_offset_z = 3.0f;
            d.text3d_rotation.x = -45.0f;
        } else {
            d.bars_number = 24.0f;
            d.bars_speed = 0.5f;
            d.triangle_layer = true;
            d.triangle_x = w / 2;
            d.triangle_y = h / 2 - 6 * ui;
            d.logo_layer = true;
            d.logo_y = (h - m.logo_height) / 2;
            set_text(d, 6);
            d.text3d_offset_y = -1.0f;
            d.text3d_offset_z = -14.0f;
        }
        d.text3d_layer = true;
        trigger(s.flash);
        s.sync1.value = 0.0f;
        break;
    case 8:
        restart_clock(d);
        d.background = Background::dots;
        d.radial_blur_pass = true;
        d.radial_value1 = 0.75f;
        d.radial_value2 = 1.0f;
        d.radial_color = 0.0625f;
        s.sync1.rate = 0.0625f;
        trigger(s.sync1);
        trigger(s.flash);
        break;
    case 9:
        restart_clock(d);
        d.background = Background::pores;
        d.radial_blur_pass = true;
        d.radial_value1 = 0.625f;
        d.radial_value2 = 0.9875f;
        d.radial_color = 0.0625f;
        s.sync1.rate = 0.01875f;
        trigger(s.sync1);
        trigger(s.flash);
        break;
    case 10:
    case 13:
    case 14:
        // The credits start their own screen clock with effect 10 (the first of the group, as
        // effects 5, 6 and 7 do for theirs); 13 and 14 run on with it. Effect 8's clock is not
        // carried into the credits.
        if (effect == 10) restart_clock(d);
        d.background = Background::cells;
        d.radial_blur_pass = true;
        d.radial_value1 = 0.75f;
        d.radial_value2 = 1.0f;
        if (effect != 14) {
            d.text3d_layer = true;
            set_text(d, effect == 10 ? 7 : 8);
            s.sync1.rate = 0.1275f;
            trigger(s.sync1);
            trigger(s.flash);
        } else {
            s.sync2.rate = 0.1f;
            trigger(s.sync2);
        }
        break;
    case 11:
        restart_clock(d);
        d.skull_layer = true;
        d.radial_blur_pass = true;
        d.radial_value1 = 0.875f;
        d.radial_value2 = 0.9875f;
        d.radial_color = 0.0625f;
        d.text3d_layer = true;
        set_text(d, 4);
        d.text3d_color = {0.75f, 0.5f, 0.0f};
        d.text3d_offset_y = -1.0f;
        d.text3d_offset_z = -14.0f;
        break;
    case 15:
        restart_clock(d);
        d.background = Background::tube;
        d.text3d_layer = true;
        s.greeting_index = 0;
        s.sync2.rate = 0.75f;
        d.current_text = empty_screen_text;
        trigger(s.flash);
        trigger(s.sync1);
        break;
    case 16:
    case 18:
    case 19:
        restart_clock(d);
        if (effect == 19) d.bands_layer = true;
        d.console_layer = true;
        if (effect == 16) d.cursor_blink = true;
        set_text(d, effect == 16 ? 1 : 2);
        d.console_text_x =
            effect == 16 ? 0 : w / 2 - 2 * ui - m.console_margin - 83 * m.glyph_half_width;
        d.clear_color = d.console_color;
        if (effect == 16) restart_music();
        break;
    case 21:
        restart_clock(d);
        d.console_layer = true;
        d.cursor_blink = true;
        set_text(d, 3);
        d.clear_color = d.console_color;
        break;
    default:
        break;
    }

    // The GL clear colour is set from clear_color when the frame begins (draw_frame), so a set-up
    // made while fast-forwarding without drawing makes no GL call.
    restart_text();
}

void restart_text() { text_metrics = measure_text(director_state.current_text); }
