// The atlas: the one 256 x 256 image every bitmap element of the screens comes from (two fonts, the
// skull, the console label, the logo letters and the stroke of the emblem), its loader and the
// sprite and glyph quads that pair atlas rectangles with on-screen rectangles.
#pragma once

#include <GL/gl.h>

#include "gl/shell_state.h"

constexpr int atlas_resource_id = 259;

// A 24-bit bitmap as stored: rows bottom-up, each row padded to a multiple of 4 bytes, pixels in
// blue, green, red byte order.
struct BitmapImage {
    const unsigned char* pixels;
    int width;
    int height;
};

// The built-in bitmap with that resource id (259: the atlas), null when there is none.
const BitmapImage* find_bitmap_resource(int resource_id);

// Uploads a bitmap as a new texture with the wrap and filter on both axes and mipmap generation on;
// the first stored row becomes t = 0. Returns the texture name, which stays bound.
GLuint upload_bitmap_texture(const BitmapImage& image, GLint wrap, GLint filter);
// The same for a built-in bitmap; 0 when the resource does not exist.
GLuint load_bitmap_texture(int resource_id, GLint wrap, GLint filter);

// Set by start-up; 0 until then.
extern GLuint atlas_texture;

// Sprite quads, drawn as GL_QUADS in the pixel projection (y downward) relative to a translation
// set by the caller: two ints per vertex, counter-clockwise on screen, upright. Filled by
// `build_atlas_quads`; the texture coordinates (two floats per vertex) are constants.
extern int emblem_vertices[16];  // two quads: the stroke mirrored on the right, as stored on the left
extern int logo_vertices[8];
extern int skull_vertices[8];
extern int label_vertices[8];
extern const float emblem_tex_coords[16];
extern const float logo_tex_coords[8];
extern const float skull_tex_coords[8];
extern const float label_tex_coords[8];

// Glyph quads centred on the glyph position: a console glyph covers 4 s x 8 s pixels, an overlay
// glyph 10 s x 10 s. Their texture coordinates are chosen per character by the text layers.
extern int console_glyph_vertices[8];
extern int overlay_glyph_vertices[8];

// Fills every vertex list above from the layout metrics; the app calls it from create_gl_window.
void build_atlas_quads(const ScreenLayout& layout);

// Points the vertex array at `vertices` (2 ints each) and the texture-coordinate array at
// `tex_coords` (2 floats each) and draws them as GL_QUADS in the current colour and texture state.
// The arrays stay pointed there: call prepare_quad_arrays before the next full-screen pass.
void draw_sprite(const int* vertices, const float* tex_coords, int vertex_count);
