// The console window with its text and blinking cursor, and the perspective 3D text.
#include <GL/gl.h>

#include "director/console_layout.h"
#include "director/director_state.h"
#include "director/layers.h"
#include "director/music_sync.h"
#include "director/screen_texts.h"
#include "gl/atlas.h"
#include "gl/draw.h"
#include "gl/shell_state.h"

namespace {

void set_console_color(ConsoleColor color) {
    const Rgb& c = director_state.console_color;
    switch (color) {
    case ConsoleColor::white: glColor3f(1.0f, 1.0f, 1.0f); break;
    case ConsoleColor::black: glColor3f(0.0f, 0.0f, 0.0f); break;
    case ConsoleColor::console: glColor3f(c.r, c.g, c.b); break;
    }
}

// Glyph texture coordinates stay pointed at by the vertex arrays until the next draw.
float glyph_coords[8];

const float unit_quad[8] = {1, -1, 1, 1, -1, 1, -1, -1};

}  // namespace

void draw_console() {
    const ScreenLayout& m = shell.layout;
    const DirectorState& d = director_state;
    const int w = shell.window_width;
    const int h = shell.window_height;
    const int s = m.ui_scale;
    const int margin = m.console_margin;

    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    ConsoleRect rects[console_rect_count];
    console_frame_rects(m, w, h, rects);
    for (const ConsoleRect& r : rects) {
        set_console_color(r.color);
        draw_rect(r.x, r.y, r.w, r.h);
    }

    // The last rectangle left the colour white.
    glEnable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glBlendFunc(GL_ONE, GL_ONE);
    draw_sprite(label_vertices, label_tex_coords, 4);

    const char* text = d.current_text;
    const int length = text_metrics.text_length;
    int column = 0;
    int line = -1;
    int pen_x = 0, pen_y = 0;
    glVertexPointer(2, GL_INT, 0, console_glyph_vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, glyph_coords);
    for (int i = 1; i <= length; ++i) {
        column += 1;
        int ch = static_cast<unsigned char>(text[i - 1]);
        if (i == length) ch = d.cursor_blink && sync_state.row < 32 ? 126 : 0;  // the end marker
        if (ch > 32) {
            glLoadIdentity();
            glTranslatef(static_cast<float>(column * (m.glyph_half_width + 2 * s) + pen_x),
                         static_cast<float>(pen_y), 0.0f);
            console_cell_coords(ch, glyph_coords);
            const Rgb& c = d.console_color;
            if (ch == 126) glColor3f((c.r + 64) / 256, (c.g + 48) / 256, (c.b + 48) / 256);
            glDrawArrays(GL_QUADS, 0, 4);
            if (ch == 126) glColor3f(1.0f, 1.0f, 1.0f);
        }
        if (ch == 13) {
            column = 0;
            line += 1;
            pen_x = margin + 2 * s + d.console_text_x;
            pen_y = margin + 15 * s + line * (m.glyph_half_height + 4 * s);
            if (h - margin < m.glyph_half_height + pen_y) break;  // cut at the bottom margin
        }
    }
}

void draw_text3d() {
    const DirectorState& d = director_state;
    const TextMetrics& t = text_metrics;
    const char* text = d.current_text;

    glBindTexture(GL_TEXTURE_2D, atlas_texture);
    glVertexPointer(2, GL_FLOAT, 0, unit_quad);
    glTexCoordPointer(2, GL_FLOAT, 0, glyph_coords);
    glColor3f(d.text3d_color.r, d.text3d_color.g, d.text3d_color.b);
    glBlendFunc(GL_SRC_COLOR, GL_SRC_ALPHA);

    // Centred on the widest line (columns start at 1) and on the lines, half a line high.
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
            glLoadIdentity();
            glTranslatef(d.text3d_base.x, d.text3d_base.y, d.text3d_base.z);
            glRotatef(d.text3d_rotation.x, 1.0f, 0.0f, 0.0f);
            glRotatef(d.text3d_rotation.y, 0.0f, 1.0f, 0.0f);
            glRotatef(d.text3d_rotation.z, 0.0f, 0.0f, 1.0f);
            glTranslatef(static_cast<float>(column) * d.text3d_advance - x0,
                         d.text3d_offset_y + y0, d.text3d_offset_z);
            big_font_cell_coords(ch, glyph_coords);
            glDrawArrays(GL_QUADS, 0, 4);
        }
    }
}
