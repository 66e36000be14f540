// The console window with its text and blinking cursor, and the perspective 3D text.
#include <GL/gl.h>

#include "director/console_layout.h"
#include "director/director_state.h"
#include "director/layers.h"
#include "director/music_sync.h"
#include "director/screen_texts.h"
#include "director/text_placement.h"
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

// Expects the pixel projection, a bound atlas and text_metrics measured from the current text. The
// opaque rectangles come first, then the label and the glyphs are added over them.
void draw_console() {
    const ScreenLayout& m = shell.layout;
    const DirectorState& d = director_state;
    const int w = shell.window_width;
    const int h = shell.window_height;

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
    // Additive, so black texels leave the rectangles as they are. draw_rect left the model-view
    // matrix at identity, which the label needs because its vertices are window coordinates.
    glBlendFunc(GL_ONE, GL_ONE);
    draw_sprite(label_vertices, label_tex_coords, 4);

    // Set after draw_sprite, which repoints both arrays. Once is enough, as each glDrawArrays
    // reads whatever glyph_coords holds at that moment.
    glVertexPointer(2, GL_INT, 0, console_glyph_vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, glyph_coords);
    const Rgb& c = d.console_color;
    // Glyph 126 takes the end marker's cell while the blink is on and the row is below 32; 0 is
    // not above a space, so place_console_text skips the cell.
    const int marker = d.cursor_blink && sync_state.row < 32 ? 126 : 0;
    place_console_text(m, h, d.current_text, text_metrics.text_length, d.console_text_x, marker,
                       [&c](int ch, int x, int y) {
                           glLoadIdentity();
                           glTranslatef(static_cast<float>(x), static_cast<float>(y), 0.0f);
                           console_cell_coords(ch, glyph_coords);
                           if (ch == 126) glColor3f((c.r + 64) / 256, (c.g + 48) / 256, (c.b + 48) / 256);
                           glDrawArrays(GL_QUADS, 0, 4);
                           // The colour outlives the draw, so white is put back for what follows.
                           if (ch == 126) glColor3f(1.0f, 1.0f, 1.0f);
                       });
}

void draw_text3d() {
    const DirectorState& d = director_state;

    glBindTexture(GL_TEXTURE_2D, atlas_texture);
    glVertexPointer(2, GL_FLOAT, 0, unit_quad);
    glTexCoordPointer(2, GL_FLOAT, 0, glyph_coords);
    glColor3f(d.text3d_color.r, d.text3d_color.g, d.text3d_color.b);
    glBlendFunc(GL_SRC_COLOR, GL_SRC_ALPHA);

    place_text3d(d, text_metrics, [&d](int ch, float x, float y) {
        glLoadIdentity();
        // The last call acts on the vertices first: the glyph moves to its place in the text,
        // turns about z, y and x, and then goes to text3d_base. Every glyph gets the same turn, so
        // the text rotates as one sheet.
        glTranslatef(d.text3d_base.x, d.text3d_base.y, d.text3d_base.z);
        glRotatef(d.text3d_rotation.x, 1.0f, 0.0f, 0.0f);
        glRotatef(d.text3d_rotation.y, 0.0f, 1.0f, 0.0f);
        glRotatef(d.text3d_rotation.z, 0.0f, 0.0f, 1.0f);
        glTranslatef(x, y, d.text3d_offset_z);
        big_font_cell_coords(ch, glyph_coords);
        glDrawArrays(GL_QUADS, 0, 4);
    });
}
