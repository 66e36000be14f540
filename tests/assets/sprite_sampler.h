// Test helpers: the embedded atlas seen top row first, and sprite quads drawn from it the way the
// texture upload and nearest sampling see it.
#pragma once

#include "canvas.h"

// The embedded atlas converted to a top-row-first picture.
Canvas atlas_as_drawn();

// One quad vertex: screen pixel position (y downward) and texture coordinate in texels of the
// 256 grid (s x 256, t x 256; t = 0 is the first stored row).
struct SpriteVertex {
    int x, y;
    float s, t;
};

// Draws an axis-aligned quad into out (overwriting), sampling atlas_image at each pixel centre
// with the nearest texel.
void draw_sprite_quad(Canvas& out, const SpriteVertex (&quad)[4]);
