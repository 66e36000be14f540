// Puts the art of assets/atlas/ together into the 256 x 256 atlas, at the places the screens
// sample it from.
#pragma once

#include "canvas.h"

#include <string>

inline constexpr int atlas_size = 256;

// Rectangles of the atlas, counted from its top-left corner.
struct AtlasRect {
    int x, y, width, height;
};
inline constexpr AtlasRect skull_rect{0, 0, 12, 12};
inline constexpr AtlasRect label_rect{192, 0, 64, 8};
inline constexpr AtlasRect stroke_rect{0, 210, 26, 46};
inline constexpr AtlasRect logo_rect{150, 221, 106, 35};

// Big font: 9 x 10 cells, code c at (9 (c mod 16), 10 (c div 16)), 7 x 7 glyph at offset (1, 1).
inline constexpr int big_cell_width = 9, big_cell_height = 10, big_glyph_size = 7;
// Console font: 8 x 8 cells, code c at (8 (c mod 16), 128 + 8 (c div 16)).
inline constexpr int console_cell_size = 8, console_font_top = 128;
inline constexpr int first_code = 32, last_code = 127;

// Reads the sources from source_dir and draws the atlas (black background). On failure returns
// false with error naming the file and line at fault.
bool build_atlas(const std::string& source_dir, Canvas& atlas, std::string& error);
