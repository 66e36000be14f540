// The console window's frame as a list of plain rectangles (pixels), in drawing order.
#pragma once

#include "gl/shell_state.h"

enum class ConsoleColor : unsigned char { white, black, console };

struct ConsoleRect {
    ConsoleColor color;
    int x, y, w, h;
};

constexpr int console_rect_count = 22;

// The rectangles of the frame for a window of width x height with the given metrics.
void console_frame_rects(const ScreenLayout& m, int width, int height,
                         ConsoleRect out[console_rect_count]);
