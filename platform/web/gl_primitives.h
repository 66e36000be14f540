// What WebGL 1 cannot draw, turned into triangles: quads, and the outlines of polygons drawn with
// polygon mode "line" at any width (WebGL's own lines are at most one pixel wide). Vertices are in
// clip space; the caller has applied the matrices.
#pragma once

#include <cstdint>

struct ClipVertex {
    float position[4];
    float tex_coord[2];
};

struct ViewportRect {
    int x = 0, y = 0, width = 1, height = 1;
};

enum class PrimitiveKind { triangles, quads };

// Vertices per polygon of a kind (3 or 4).
uint32_t primitive_corners(PrimitiveKind kind);

// The filled polygons as triangles: each quad (a, b, c, d) becomes (a, b, c) and (a, c, d). A
// trailing incomplete polygon is dropped, as GL drops it. Returns the vertices written (never more
// than capacity; whole triangles only).
uint32_t fill_triangles(PrimitiveKind kind, const ClipVertex* in, uint32_t count, ClipVertex* out,
                        uint32_t capacity);

// The edges of every polygon as lines `width` pixels wide, each line two triangles. Lines are
// widened along the minor axis of their direction in window pixels, as non-antialiased wide lines
// are rasterized. With cull_back set, polygons facing away (clockwise in window coordinates) draw
// no edges, as culling happens before the polygon mode applies.
uint32_t outline_triangles(PrimitiveKind kind, const ClipVertex* in, uint32_t count, bool cull_back, float width,
                           const ViewportRect& viewport, ClipVertex* out, uint32_t capacity);
