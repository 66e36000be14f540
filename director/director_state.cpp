/*
 * Holds the installed production's schedule and turns its scenes into the switches in
 * director_state that the layers and passes read. Installing a production sizes and fills the end
 * times; advance_schedule then compares demo time with the current end and, on a change, runs
 * setup_screen. That puts the switches back to their defaults, lays the scene's values, placements
 * and triggers over them, and measures the text. Without a production the schedule is empty and a
 * set-up only resets.
 */
#include "director/director_state.h"

#include <vector>

#include "director/frame_clock.h"
#include "director/music_clock.h"
#include "director/production_model.h"
#include "director/screen_texts.h"
#include "director/sync_state.h"
#include "gl/shell_state.h"

namespace {

// Not owned: the caller's pointer is kept and nothing here frees it, so the production must
// outlive its use. Null goes with an empty end_times, so the range checks on schedule_length also
// keep null from being dereferenced.
const Production* production = nullptr;
// Set while a changed production or a seek sets the screen up again: the music plays on.
bool keep_music = false;
// End times of the installed schedule; sized when a production is installed.
std::vector<float> end_times;

}  // namespace

DirectorState director_state;

// Leaves the installed production, its end times and sync_state as they are.
void reset_director_state() {
    director_state = DirectorState{};
    director_state.current_text = empty_screen_text;
    text_metrics = measure_text(director_state.current_text);
}

// Sizes end_times first, because compute_schedule fills only as many entries as it finds. No
// screen is set up here: director_state keeps its earlier text and shader pointers until a set-up
// or reset.
void install_production(const Production* p) {
    production = p;
    end_times.assign(p != nullptr ? p->schedule.size() : 0, 0.0f);
    compute_schedule();
}

const Production* installed_production() { return production; }

int schedule_length() { return static_cast<int>(end_times.size()); }

// Gives -1 out of range, which setup_screen treats as no scene: it resets and applies nothing
// more.
int schedule_scene(int position) {
    if (position < 0 || position >= schedule_length()) return -1;
    return production->schedule[static_cast<size_t>(position)].scene;
}

int schedule_bars(int position) {
    if (position < 0 || position >= schedule_length()) return 0;
    return production->schedule[static_cast<size_t>(position)].bars;
}

float screen_end_time(int position) {
    if (position < 0 || position >= schedule_length()) return 0.0f;
    return end_times[static_cast<size_t>(position)];
}

// Multiplies once, in double, after summing whole bars, so the result can differ in the last
// digits from the single-precision end of the last screen.
double production_length_seconds() {
    long bars = 0;
    for (int i = 0; i < schedule_length(); ++i) bars += schedule_bars(i);
    return static_cast<double>(bars) * 1.92;
}

// Screens of 4 and 8 bars end at about 7.68 and 23.04 s. Each end is rounded from the running
// extended sum, so the rounding to single does not build up from screen to screen.
void compute_schedule() {
    const float bar_seconds = 1.92f;
    long double end = 0.0L;
    for (int i = 0; i < schedule_length(); ++i) {
        end += static_cast<long double>(schedule_bars(i)) * bar_seconds;
        end_times[static_cast<size_t>(i)] = static_cast<float>(end);
    }
}

// Wrapping to position 0 does not rewind demo time; that happens when a scene's set-up calls
// restart_music.
void advance_schedule() {
    DirectorState& d = director_state;
    const int count = schedule_length();
    // The count test comes first, so an empty schedule reads no end time.
    if (d.screen_index < count && sync_state.demo_time >= end_times[static_cast<size_t>(d.screen_index)]) {
        d.screen_index += 1;
        if (d.screen_index > count - 1) d.screen_index = 0;
        setup_screen(schedule_scene(d.screen_index));
    }
}

namespace {

// Every field but the kept ones, in the order of the field list.
void copy_reset_fields(DirectorState& d, const DirectorState& fresh) {
    // Serves both the defaults and a scene's values. Left out, and so carried over from the
    // previous screen, are screen_index, effect_id, screen_start, logo_y, triangle_x, triangle_y
    // and current_text. A new DirectorState field that should reset must be added here.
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
    d.emblem_layer = fresh.emblem_layer;
    d.skull_layer = fresh.skull_layer;
    d.logo_layer = fresh.logo_layer;
    d.triangle_layer = fresh.triangle_layer;
    d.bands_layer = fresh.bands_layer;
    d.logo_intensity = fresh.logo_intensity;
    d.console_layer = fresh.console_layer;
    d.cursor_blink = fresh.cursor_blink;
    d.console_text_x = fresh.console_text_x;
    d.console_color = fresh.console_color;
    d.text3d_layer = fresh.text3d_layer;
    d.text3d_advance = fresh.text3d_advance;
    d.text3d_line_height = fresh.text3d_line_height;
    d.text3d_color = fresh.text3d_color;
    d.text3d_base = fresh.text3d_base;
    d.text3d_offset_y = fresh.text3d_offset_y;
    d.text3d_offset_z = fresh.text3d_offset_z;
    d.text3d_rotation = fresh.text3d_rotation;
    d.user_background = fresh.user_background;
    d.user_pass = fresh.user_pass;
}

void apply_reset_list(DirectorState& d, int effect) {
    d.effect_id = effect;
    copy_reset_fields(d, DirectorState{});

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

// This order fixes the bit numbers of the trigger masks and the indices of a scene's envelopes: 0
// is flash, 4 is beat. The index is not checked and must be below envelope_count.
SyncEnvelope& envelope(SyncState& s, int index) {
    SyncEnvelope* all[envelope_count] = {&s.flash, &s.fade, &s.sync1, &s.sync2, &s.beat};
    return *all[index];
}

// A negative or too large index gives null. Needs an installed production, which holds inside
// apply_scene because current_scene found one.
const UserShader* user_shader(int index) {
    if (index < 0 || static_cast<size_t>(index) >= production->shaders.size()) return nullptr;
    return &production->shaders[static_cast<size_t>(index)];
}

// With centre 320, offset -10 and unit 2 a centre anchor gives 300; other anchors count from
// start.
int place(const Placement& p, int start, int centre, int unit) {
    return p.anchor == Anchor::centre ? centre + p.offset * unit : start + p.offset * unit;
}

// The scene's steps over the reset list: its clock, fields, window placements, envelopes, text,
// triggers and music restart.
void apply_scene(DirectorState& d, const Scene& c) {
    SyncState& s = sync_state;
    const ScreenLayout& m = shell.layout;
    const int w = shell.window_width;
    const int h = shell.window_height;
    const int ui = m.ui_scale;

    // Makes screen_time 0 in this frame; without a restart it runs on from the previous screen.
    if (c.clock == ClockRule::restart) d.screen_start = frame_clock.anim_time;
    copy_reset_fields(d, c.values);
    // Must follow the copy above, which overwrites both shader pointers.
    d.user_background = user_shader(c.background_shader);
    d.user_pass = user_shader(c.pass_shader);
    if (c.background_shader >= 0) d.background = Background::user;
    // An unset anchor keeps the previous screen's position, since logo_y and the triangle's
    // coordinates are not among the copied fields.
    if (c.logo_y.anchor != Anchor::unset) d.logo_y = place(c.logo_y, 0, (h - m.logo_height) / 2, ui);
    if (c.triangle_x.anchor != Anchor::unset) d.triangle_x = place(c.triangle_x, 0, w / 2, ui);
    if (c.triangle_y.anchor != Anchor::unset) d.triangle_y = place(c.triangle_y, 0, h / 2, ui);
    // Here the offset counts half glyph widths to the left of the middle: width 640, scale 2,
    // margin 4, half width 8 and offset 20 give 320 - 4 - 4 - 160 = 152.
    if (c.console_text_x.anchor == Anchor::centred_columns)
        d.console_text_x = w / 2 - 2 * ui - m.console_margin - c.console_text_x.offset * m.glyph_half_width;
    else if (c.console_text_x.anchor != Anchor::unset)
        d.console_text_x = place(c.console_text_x, 0, w / 2, ui);
    if (c.reset_pulses)
        for (Pulse& p : s.pulses) p = Pulse{0.0f, 1.0f};
    if (c.reset_greeting) s.greeting_index = 0;
    for (int i = 0; i < envelope_count; ++i) {
        SyncEnvelope& e = envelope(s, i);
        if (c.envelopes[i].set_rate) e.rate = c.envelopes[i].rate;
        if (c.envelopes[i].set_value) e.value = c.envelopes[i].value;
    }
    // empty_text wins over a text index, and an index out of range keeps the current text. The
    // pointer leads into the production's own string.
    if (c.empty_text) d.current_text = empty_screen_text;
    else if (c.text >= 0 && static_cast<size_t>(c.text) < production->texts.size())
        d.current_text = production->texts[static_cast<size_t>(c.text)].c_str();
    // Runs after the rates and values are in place. A mask of 5 triggers flash and sync1.
    for (int i = 0; i < envelope_count; ++i)
        if ((c.trigger_mask >> i) & 1) trigger(envelope(s, i));
    // Can block while the output plays out its initial silence, for about 1.5 s at most.
    if (c.restart_music && !keep_music) restart_music();
}

}  // namespace

void trigger_envelopes(uint8_t mask) {
    for (int i = 0; i < envelope_count; ++i)
        if ((mask >> i) & 1) trigger(envelope(sync_state, i));
}

const Scene* current_scene() {
    const int effect = director_state.effect_id;
    if (production == nullptr || effect < 0 || static_cast<size_t>(effect) >= production->scenes.size())
        return nullptr;
    return &production->scenes[static_cast<size_t>(effect)];
}

// The reset stores effect_id, which current_scene then looks up, so it has to come first.
// Measuring comes last, when the text is settled.
void setup_screen(int effect) {
    DirectorState& d = director_state;
    apply_reset_list(d, effect);
    if (const Scene* scene = current_scene()) apply_scene(d, *scene);
    // The GL clear colour is set from clear_color when the frame begins (draw_frame), so a set-up
    // made while fast-forwarding without drawing makes no GL call.
    restart_text();
}

void setup_screen_keeping_music(int effect) {
    keep_music = true;
    setup_screen(effect);
    keep_music = false;
}

void restart_text() { text_metrics = measure_text(director_state.current_text); }
