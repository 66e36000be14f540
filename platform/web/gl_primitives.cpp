/*
 * Turns lists of triangles or quads into plain triangle lists, either filled or as thick outlines.
 * Both paths step through the input one polygon at a time and append to the caller's array until
 * the next piece would not fit. Outlines measure facing and line direction in window pixels, then
 * move the corners in clip space, so the results still carry their own w for the perspective
 * division.
 */
#include "platform/web/gl_primitives.h"

#include <cmath>

namespace {

struct WindowPoint {
    float x, y;
};

// Leaves out the viewport's x and y, since only differences between points and the area of closed
// polygons are taken from the result, and a shift changes neither. A zero w is replaced by 1 to
// avoid the division by zero.
WindowPoint to_window(const ClipVertex& v, const ViewportRect& viewport) {
    const float w = v.position[3] != 0.0f ? v.position[3] : 1.0f;
    return {(v.position[0] / w + 1.0f) * 0.5f * static_cast<float>(viewport.width),
            (v.position[1] / w + 1.0f) * 0.5f * static_cast<float>(viewport.height)};
}

// Twice the signed area in window coordinates (y up): positive when counter-clockwise.
float signed_area(const ClipVertex* polygon, uint32_t corners, const ViewportRect& viewport) {
    float area = 0.0f;
    for (uint32_t i = 0; i < corners; ++i) {
        const WindowPoint a = to_window(polygon[i], viewport);
        const WindowPoint b = to_window(polygon[(i + 1) % corners], viewport);
        area += a.x * b.y - b.x * a.y;
    }
    return area;
}

// Clip space spans 2 units across the viewport, and multiplying by w cancels the later division.
// At width 800 and w = 2, one pixel adds 0.005, which becomes 0.0025, or 2 / 800, after the
// division.
ClipVertex offset(const ClipVertex& v, float dx_pixels, float dy_pixels, const ViewportRect& viewport) {
    ClipVertex r = v;
    r.position[0] += dx_pixels * 2.0f / static_cast<float>(viewport.width) * v.position[3];
    r.position[1] += dy_pixels * 2.0f / static_cast<float>(viewport.height) * v.position[3];
    return r;
}

}  // namespace

uint32_t primitive_corners(PrimitiveKind kind) { return kind == PrimitiveKind::quads ? 4 : 3; }

uint32_t fill_triangles(PrimitiveKind kind, const ClipVertex* in, uint32_t count, ClipVertex* out,
                        uint32_t capacity) {
    const uint32_t corners = primitive_corners(kind);
    uint32_t written = 0;
    for (uint32_t p = 0; p + corners <= count; p += corners) {
        const ClipVertex* v = in + p;
        for (uint32_t t = 0; t + 2 < corners; ++t) {
            // Checked before each triangle, so a full array never ends in a partial one.
            if (written + 3 > capacity) return written;
            out[written++] = v[0];
            out[written++] = v[t + 1];
            out[written++] = v[t + 2];
        }
    }
    return written;
}

uint32_t outline_triangles(PrimitiveKind kind, const ClipVertex* in, uint32_t count, bool cull_back, float width,
                           const ViewportRect& viewport, ClipVertex* out, uint32_t capacity) {
    const uint32_t corners = primitive_corners(kind);
    const float half = width * 0.5f;
    uint32_t written = 0;
    for (uint32_t p = 0; p + corners <= count; p += corners) {
        const ClipVertex* polygon = in + p;
        // The corners (0, 0), (10, 0), (10, 10) give +100 and are kept. An area of exactly zero is
        // kept too, so a polygon seen edge-on still draws its edges.
        if (cull_back && signed_area(polygon, corners, viewport) < 0.0f) continue;
        for (uint32_t e = 0; e < corners; ++e) {
            const ClipVertex& a = polygon[e];
            const ClipVertex& b = polygon[(e + 1) % corners];
            const WindowPoint wa = to_window(a, viewport), wb = to_window(b, viewport);
            // An edge from (0, 0) to (10, 4) is x-major, so at width 3 its ends move 1.5 pixels up
            // and down. An exact diagonal counts as x-major.
            const bool x_major = std::fabs(wb.x - wa.x) >= std::fabs(wb.y - wa.y);
            const float ox = x_major ? 0.0f : half, oy = x_major ? half : 0.0f;
            // Six vertices make one edge. Stopping here can leave a polygon with some edges
            // missing, but not half an edge.
            if (written + 6 > capacity) return written;
            const ClipVertex a0 = offset(a, -ox, -oy, viewport), a1 = offset(a, ox, oy, viewport);
            const ClipVertex b0 = offset(b, -ox, -oy, viewport), b1 = offset(b, ox, oy, viewport);
            // The two triangles share the diagonal from a0 to b1. Their winding depends on the
            // edge's direction, so they cannot be drawn with face culling on.
            out[written++] = a0;
            out[written++] = a1;
            out[written++] = b1;
            out[written++] = a0;
            out[written++] = b1;
            out[written++] = b0;
        }
    }
    return written;
}
