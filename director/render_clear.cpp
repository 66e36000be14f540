// Drawing of a build without the GL toolkit: the window is cleared to black.
#include <GL/gl.h>

#include "director/frame.h"

void render_frame() {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}
