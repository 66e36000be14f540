/*
 * Sets the projection and draws full-screen quads and plain rectangles. draw_quad and draw_texture
 * use whatever arrays are current, so prepare_quad_arrays has to come first once a sprite has
 * repointed them. set_projection ends in model-view mode, which the glLoadIdentity calls here rely
 * on.
 */
#include "gl/draw.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "gl/programs.h"
#include "gl/render_target.h"
#include "gl/shell_state.h"

const float quad_positions[16] = {-1, 1, 0, 1, -1, -1, 0, 1, 1, -1, 0, 1, 1, 1, 0, 1};
const float quad_tex_coords[8] = {0, 1, 0, 0, 1, 0, 1, 1};

void set_projection(bool ortho) {
    glViewport(0, 0, shell.window_width, shell.window_height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (ortho)
        gluOrtho2D(0, shell.window_width, shell.window_height, 0);
    else
        gluPerspective(70, static_cast<double>(shell.window_width) / static_cast<double>(shell.window_height),
                       0.1, 1000);
    glMatrixMode(GL_MODELVIEW);
}

void prepare_quad_arrays() {
    glDisable(GL_BLEND);
    glVertexPointer(4, GL_FLOAT, 0, quad_positions);
    glTexCoordPointer(2, GL_FLOAT, 0, quad_tex_coords);
}

void draw_quad() {
    glLoadIdentity();
    glDrawArrays(GL_QUADS, 0, 4);
}

void draw_texture(const RenderTarget& target, int unit) {
    copy_program->use();
    copy_program->set_sampler(copy_uniforms.texture, target.texture(), unit);
    draw_quad();
    copy_program->unuse();
}

// Immediate mode leaves the array pointers as they were. No texture coordinates are given, so the
// bands and the console turn texturing off first.
void draw_rect(int x, int y, int w, int h) {
    glLoadIdentity();
    glBegin(GL_QUADS);
    glVertex2i(x + w, y);
    glVertex2i(x, y);
    glVertex2i(x, y + h);
    glVertex2i(x + w, y + h);
    glEnd();
}
