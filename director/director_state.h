// The screen schedule and the per-screen switches. setup_screen rewrites DirectorState from a
// fixed reset list before the scene's own steps (production_model.h); the layers and passes only
// read it.
#pragma once

#include <cstdint>

#include "director/screen_texts.h"

// The installed production's schedule: its length, and each position's scene and bars.
int schedule_length();
int schedule_scene(int position);
int schedule_bars(int position);
// Demo time (seconds) at which a schedule position ends; filled by compute_schedule.
float screen_end_time(int position);
// The production's length in seconds: where the schedule wraps.
double production_length_seconds();

// The procedural background of a screen (a program of the pass chain), or none.
enum class Background : uint8_t {
    none,
    structure,
    mountains,
    tunnel,
    tube,
    sponge,
    grid,
    dots,
    cells,
    pores,
    towers,
    user,  // the scene's own fragment shader (DirectorState::user_background)
};

// A creator's fragment shader of the installed production (production_model.h).
struct UserShader;

struct Rgb {
    float r, g, b;
};

struct Vec3 {
    float x, y, z;
};

struct DirectorState {
    int screen_index = 0;
    int effect_id = 0;
    float screen_start = 0.0f;  // anim_time of the last screen clock restart
    Rgb clear_color = {0, 0, 0};
    Background background = Background::none;
    int bg_type = 0;
    bool radial_blur_pass = false;
    float radial_value1 = 2.0f, radial_value2 = 0.8f, radial_color = 0.0f;
    bool raster_bars_pass = false;
    float bars_number = 8.0f, bars_alpha = 0.875f, bars_speed = 0.25f, bars_limit = 1.0f;
    bool mirror_pass = false;
    bool use_bloom = true, use_glow = true;
    float glow_step = 0.025f, glow_value1 = 0.5f, glow_value2 = 0.5f;
    float display_deform = 0.5f;
    bool emblem_layer = false, skull_layer = false, logo_layer = false, triangle_layer = false,
         bands_layer = false;
    float logo_intensity = 1.0f;
    int logo_y = 0, triangle_x = 0, triangle_y = 0;  // kept across set-ups
    bool console_layer = false, cursor_blink = false;
    int console_text_x = 0;
    Rgb console_color = {0.21875f, 0.1875f, 0.25f};
    bool text3d_layer = false;
    float text3d_advance = 1.6f, text3d_line_height = 2.0f;
    Rgb text3d_color = {1, 1, 1};
    Vec3 text3d_base = {0, 0, -16};
    float text3d_offset_y = 0.0f, text3d_offset_z = 0.0f;
    Vec3 text3d_rotation = {0, 0, 0};  // degrees about x, then y, then z
    const char* current_text = empty_screen_text;  // into the production's texts; kept
    // The scene's own shaders: the background (with Background::user) and a pass after the middle
    // passes; null for none. Drawn only while the shader has a built program.
    const UserShader* user_background = nullptr;
    const UserShader* user_pass = nullptr;
};

extern DirectorState director_state;

// Fills screen_end_times: bars x 1.92 accumulated in extended precision, stored single.
void compute_schedule();
// One schedule step at most per frame: moves on when demo_time has reached the current end.
void advance_schedule();
// Applies the reset list, then the scene's own steps, then measures the text. The effect is the
// scene's index in the installed production; one out of range only resets.
void setup_screen(int effect);
// setup_screen without the scene's music restart (the music is where it should be already).
void setup_screen_keeping_music(int effect);
// Back to the state at start (position 0, empty text, no set-up yet); for tests and start-up.
void reset_director_state();
// Measures director_state.current_text into text_metrics.
void restart_text();
