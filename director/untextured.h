// Untextured vertex lists still run with the texture-coordinate array enabled (start-up enables
// it for the whole run); it is pointed at zeros long enough for the longest list so that no draw
// reads past a shorter array a sprite left behind.
#pragma once

#include <GL/gl.h>

void point_untextured_arrays(const void* vertices, GLenum type);
