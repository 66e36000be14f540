// Where the console and the perspective text put their glyphs: the arithmetic the drawing uses,
// without GL, so a layout can be checked at any window size.
#pragma once

#include "director/director_state.h"
#include "director/screen_texts.h"
#include "gl/shell_state.h"

// Walks a console text as the console draws it: glyph(ch, x, y) for every character above a
// space, centred at (x, y) in pixels; the end marker's cell shows `marker` (0: nothing). Lines
// that would reach the bottom margin are cut. Returns false when a glyph was cut away.
template <class Glyph>
bool place_console_text(const ScreenLayout& m, int height, const char* text, int length,
                        int console_text_x, int marker, Glyph&& glyph) {
    const int s = m.ui_scale;
    const int margin = m.console_margin;
    auto shown = [&](int i) { return i == length ? marker : static_cast<unsigned char>(text[i - 1]); };
    int column = 0;
    int line = -1;
    int pen_x = 0, pen_y = 0;
    for (int i = 1; i <= length; ++i) {
        column += 1;
        const int ch = shown(i);
        if (ch > 32) glyph(ch, column * (m.glyph_half_width + 2 * s) + pen_x, pen_y);
        if (ch == 13) {
            column = 0;
            line += 1;
            pen_x = margin + 2 * s + console_text_x;
            pen_y = margin + 15 * s + line * (m.glyph_half_height + 4 * s);
            if (height - margin < m.glyph_half_height + pen_y) {
                for (int rest = i + 1; rest <= length; ++rest)
                    if (shown(rest) > 32) return false;
                return true;
            }
        }
    }
    return true;
}

// Walks a text as the perspective text draws it, before the screen's rotation: glyph(ch, x, y)
// for every character but spaces and breaks, centred at (x, y) in eye units on the plane
// text3d_offset_z in front of text3d_base. The lines are centred on the widest line (columns
// start at 1) and on the lines, half a line high.
template <class Glyph>
void place_text3d(const DirectorState& d, const TextMetrics& t, Glyph&& glyph) {
    const char* text = d.current_text;
    int column = 0;
    int line = -1;
    float x0 = 0.0f, y0 = 0.0f;
    for (int i = 0; i < t.text_length; ++i) {
        column += 1;
        const int ch = i == 0 ? 13 : static_cast<unsigned char>(text[i - 1]);
        if (ch <= 13) {
            column = 0;
            x0 = static_cast<float>(t.text_widest + 1) * 0.5f * d.text3d_advance;
            y0 = (static_cast<float>(t.text_breaks - 1) * 0.5f - static_cast<float>(line)) *
                 d.text3d_line_height;
            line += 1;
        } else if (ch != 32) {
            glyph(ch, static_cast<float>(column) * d.text3d_advance - x0, d.text3d_offset_y + y0);
        }
    }
}
