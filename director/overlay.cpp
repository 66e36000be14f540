// The debug overlay: live figures in the big font, additive at half intensity.
#include <GL/gl.h>

#include "director/layers.h"
#include "director/overlay_text.h"
#include "gl/atlas.h"
#include "gl/shell_state.h"

namespace {
char overlay_text[overlay_text_capacity];
float overlay_coords[8];
}  // namespace

void draw_overlay() {
    const ScreenLayout& m = shell.layout;
    const int n = format_overlay_text(overlay_text, sizeof overlay_text);
    glVertexPointer(2, GL_INT, 0, overlay_glyph_vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, overlay_coords);
    glLoadIdentity();
    glBlendFunc(GL_ONE, GL_ONE);
    glColor3f(0.5f, 0.5f, 0.5f);
    glTranslatef(static_cast<float>(m.overlay_x), static_cast<float>(m.overlay_y), 0.0f);
    // The translations accumulate: glyphs and lines 8 pixels per scale step apart.
    const float step = static_cast<float>((m.overlay_glyph_half - m.overlay_scale) * 2);
    int column = 0;
    for (int i = 0; i < n && overlay_text[i] != '\0'; ++i) {
        const int ch = static_cast<unsigned char>(overlay_text[i]);
        column += 1;
        if (ch == 13) {
            glTranslatef(-static_cast<float>(column) * step, step, 0.0f);
            column = 0;
        }
        glTranslatef(step, 0.0f, 0.0f);
        if (ch > 32) {
            big_font_cell_coords(ch, overlay_coords);
            glDrawArrays(GL_QUADS, 0, 4);
        }
    }
}
