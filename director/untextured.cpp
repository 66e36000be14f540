/*
 * Points GL's arrays at an untextured vertex list and at shared zeros sized for the corner fan's
 * vertices.
 */
#include "director/untextured.h"

#include "director/geometry.h"

namespace {
const float zero_tex_coords[corner_fan_vertices * 2] = {};
static_assert(corner_fan_vertices >= triangle_figure_vertices);
}  // namespace

void point_untextured_arrays(const void* vertices, GLenum type) {
    glVertexPointer(2, type, 0, vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, zero_tex_coords);
}
