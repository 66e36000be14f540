/*
 * Turns a built-in bitmap into a texture and pairs rectangles of it with rectangles on screen.
 * load_bitmap_texture finds the pixels and uploads them, while build_atlas_quads fills the vertex
 * lists from the layout and has to run before they are drawn. Each sprite's vertices match its
 * texture coordinates corner by corner, so a new corner order in one list must be made in the
 * other too.
 */
#include "gl/atlas.h"

#include "platform/platform.h"

#if DRIFTWANE_HAVE_ATLAS
#include "assets/atlas_image.h"
#endif

GLuint atlas_texture = 0;

int emblem_vertices[16];
int logo_vertices[8];
int skull_vertices[8];
int label_vertices[8];
int console_glyph_vertices[8];
int overlay_glyph_vertices[8];

// In texels of the 256 grid: the image's bottom row is t = 0.
#define TEXEL(s, t) (s) / 256.0f, (t) / 256.0f
// The first quad runs s from 26 at the middle to 0 at the right edge, the second from 0 at the
// left edge to 26 at the middle, so the halves mirror each other.
const float emblem_tex_coords[16] = {TEXEL(26, 0), TEXEL(0, 0), TEXEL(0, 46), TEXEL(26, 46),
                                     TEXEL(0, 0),  TEXEL(26, 0), TEXEL(26, 46), TEXEL(0, 46)};
const float logo_tex_coords[8] = {TEXEL(256, 35), TEXEL(150, 35), TEXEL(150, 0), TEXEL(256, 0)};
const float skull_tex_coords[8] = {TEXEL(12, 256), TEXEL(0, 256), TEXEL(0, 244), TEXEL(12, 244)};
const float label_tex_coords[8] = {TEXEL(256, 248), TEXEL(256, 256), TEXEL(192, 256), TEXEL(192, 248)};
#undef TEXEL

const BitmapImage* find_bitmap_resource(int resource_id) {
    // A build that stores the atlas as a bitmap resource (Windows) loads it from there.
    if (resource_id == atlas_resource_id) {
        uint32_t size = 0;
        const void* bits = platform::load_resource("BITMAP", resource_id, &size);
        static BitmapImage loaded{nullptr, 256, 256};
        // A row of 256 x 3 = 768 bytes is already a multiple of 4, so there is no padding and the
        // image is exactly 196608 bytes. Any other size falls through to the compiled-in atlas, if
        // the build has one.
        if (bits && size == 256u * 256u * 3u) {
            loaded.pixels = static_cast<const unsigned char*>(bits);
            return &loaded;
        }
    }
#if DRIFTWANE_HAVE_ATLAS
    static const BitmapImage atlas{atlas_image, 256, 256};
    if (resource_id == atlas_resource_id) return &atlas;
#else
    (void)resource_id;
#endif
    return nullptr;
}

GLuint upload_bitmap_texture(const BitmapImage& image, GLint wrap, GLint filter) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    // Has to be set before glTexImage2D, since that upload is what triggers building the smaller
    // levels.
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_BGR_EXT, GL_UNSIGNED_BYTE,
                 image.pixels);
    return texture;
}

GLuint load_bitmap_texture(int resource_id, GLint wrap, GLint filter) {
    const BitmapImage* image = find_bitmap_resource(resource_id);
    if (!image) return 0;
    return upload_bitmap_texture(*image, wrap, filter);
}

namespace {

void set_quad(int* v, int x0, int y0, int x1, int y1, int x2, int y2, int x3, int y3) {
    v[0] = x0, v[1] = y0, v[2] = x1, v[3] = y1, v[4] = x2, v[5] = y2, v[6] = x3, v[7] = y3;
}

}  // namespace

void build_atlas_quads(const ScreenLayout& layout) {
    const int s = layout.ui_scale;
    const int ew = layout.emblem_width, eh = layout.emblem_height;
    // Both quads share x = ew / 2, so integer halving leaves no gap: with ew = 53 they span 26 to
    // 53 and 0 to 26.
    set_quad(emblem_vertices, ew / 2, eh, ew, eh, ew, 0, ew / 2, 0);
    set_quad(emblem_vertices + 8, 0, eh, ew / 2, eh, ew / 2, 0, 0, 0);

    const int lw = layout.logo_width, lh = layout.logo_height;
    set_quad(logo_vertices, lw, 0, 0, 0, 0, lh, lw, lh);

    const int k = layout.skull_size;
    set_quad(skull_vertices, k, 0, 0, 0, 0, k, k, k);

    const int m = layout.console_margin;
    // Already in window coordinates, margin included: with s = 1 the label covers 32 x 8 pixels,
    // one pixel in from the margin.
    set_quad(label_vertices, m + 33 * s, m + 9 * s, m + 33 * s, m + s, m + s, m + s, m + s, m + 9 * s);

    const int gw = layout.glyph_half_width, gh = layout.glyph_half_height;
    set_quad(console_glyph_vertices, gw, gh, gw, -gh, -gw, -gh, -gw, gh);

    const int o = layout.overlay_glyph_half;
    set_quad(overlay_glyph_vertices, o, o, o, -o, -o, -o, -o, o);
}

void draw_sprite(const int* vertices, const float* tex_coords, int vertex_count) {
    glVertexPointer(2, GL_INT, 0, vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, tex_coords);
    glDrawArrays(GL_QUADS, 0, vertex_count);
}
