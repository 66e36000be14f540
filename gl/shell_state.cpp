#include "gl/shell_state.h"

#include <algorithm>
#include <cmath>

ShellState shell;

// One scale step per 400 x 225 pixels, whichever side runs out first: the sprites and the console
// are sized in steps while the 3D text follows the height, so a window wider than 16:9 must not
// grow the logo past the title under it, nor a narrow one push the console text over its border.
int layout_scale(int w, int h) { return std::max(1, std::min(w / 400, h / 225)); }

ScreenLayout compute_screen_layout(int w, int h) {
    ScreenLayout m;
    m.window_width = w;
    m.window_height = h;
    const int s = layout_scale(w, h);
    m.ui_scale = s;
    m.logo_width = 106 * s;
    m.logo_height = 35 * s;
    m.logo_x = (w - m.logo_width) / 2;
    m.emblem_width = 52 * s;
    m.emblem_height = 46 * s;
    m.emblem_x = (w - m.emblem_width) / 2;
    m.emblem_y = (h - 2 * m.emblem_height) / 2 - 18 * s;
    m.bar_width = (2 * m.emblem_width) / 8;
    m.bar_height = 2 * s + 2 * m.emblem_height;
    m.bars_x = (w - 2 * m.emblem_width) / 2;
    m.bars_y = m.emblem_y;
    m.skull_size = 24 * s;
    m.skull_x = (w - m.skull_size) / 2;
    m.skull_y = (h - m.skull_size) / 2 - 12 * s;
    m.glyph_half_width = 2 * s;
    m.glyph_half_height = 4 * s;
    m.console_margin = 20 * s;
    // The debug overlay stays at scale 2 in a small window while its 16 lines fit (from a height
    // of 300): at scale 1 its one-texel strokes fade away in the final passes.
    const int o = std::max(s, std::min(2, h / 150));
    m.overlay_scale = o;
    m.overlay_glyph_half = 5 * o;
    m.overlay_x = 12 * o;
    m.overlay_y = 20 * o;
    m.band_height = static_cast<int>(std::nearbyint(h * 0.01));
    m.corner_radius = 24 * s;
    m.triangle_size = 52 * s;
    return m;
}
