// The shell's process-wide state: window size, scale, keys and the layout metrics every screen is
// laid out with. Written by the app (window procedure, window creation), read by the director.
#pragma once

#include <cstdint>

struct ScreenLayout {
    int window_width = 0;
    int window_height = 0;
    int ui_scale = 2;  // layout_scale(window_width, window_height)

    int logo_width = 0, logo_height = 0;  // on-screen size of the logo letters
    int logo_x = 0;                        // left edge of the centred logo
    int emblem_width = 0, emblem_height = 0;
    int emblem_x = 0, emblem_y = 0;        // top-left of the emblem
    int bar_width = 0, bar_height = 0;     // one of the eight bars over the emblem
    int bars_x = 0, bars_y = 0;
    int skull_size = 0;
    int skull_x = 0, skull_y = 0;
    int glyph_half_width = 0, glyph_half_height = 0;  // a console glyph covers 4 s x 8 s pixels
    int console_margin = 0;
    int overlay_scale = 0;                 // ui_scale, but 2 in a small window at least 300 high
    int overlay_glyph_half = 0;            // an overlay glyph covers 10 x 10 pixels per scale step
    int overlay_x = 0, overlay_y = 0;
    int band_height = 0;                   // h x 0.01 rounded to nearest
    int corner_radius = 0;
    int triangle_size = 0;
};

// The smallest output whose every screen's layout holds (at scale 1): the large text-art logo
// fits the console's width and its last line its height.
constexpr int layout_min_width = 362, layout_min_height = 220;

// The integer scale of the layout for an output of width x height: 3 at 1280 x 720, 1 at 640 x 360.
int layout_scale(int width, int height);

// All metrics for an output of width x height (divisions truncate toward zero).
ScreenLayout compute_screen_layout(int width, int height);

struct ShellState {
    bool done = false;
    bool fullscreen = true;  // full screen requested / in effect
    bool active = true;      // false while minimised: no frame is rendered
    uint32_t keys[256] = {};  // key-down flags by virtual-key code
    // Set by every key-down message and cleared when the idle pass has acted on it, so a tap whose
    // key-up arrives before the next idle pass (a slow frame, a fast typist) is not lost.
    uint32_t key_pressed[256] = {};
    bool show_overlay = false;
    int window_width = 0, window_height = 0;       // current client size
    int windowed_width = 800, windowed_height = 450;  // size used when not full screen
    ScreenLayout layout;  // fixed when the window is created
};

extern ShellState shell;
