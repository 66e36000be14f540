/*
 * Draws the atlas sprites and glyph quads into a small window and compares the pixels read back
 * with the texels they should show. The first tests check how a bitmap is stored as a texture; the
 * next ones use a made-up atlas with coloured corner markers, which reveal a flipped or mirrored
 * quad. The last test repeats the comparison with the built-in image and is skipped when there is
 * none. The quads must be built for a layout before they are drawn, and the expected sizes follow
 * from that layout's scale.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <vector>

#include "gl/atlas.h"
#include "gl/draw.h"
#include "gl/shell_state.h"
#include "gl_test_support.h"

namespace {

const Rgb black{0, 0, 0}, white{255, 255, 255}, red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255};

class AtlasTest : public GlTest {
protected:
    // SetUp opens the window at this size, so it has to be set in the constructor. The largest
    // sprites fit: the logo ends at 5 + 212 = 217 across and the emblem at 3 + 92 = 95 down.
    AtlasTest() { width = 224, height = 100; }
};

TEST_F(AtlasTest, UploadPutsTheFirstStoredRowAtTZeroInBgrOrder) {
    // 3 x 2 pixels: rows of 9 bytes padded to 12, bottom row stored first, blue-green-red.
    const unsigned char pixels[] = {
        1,  2,  3,  4,  5,  6,  7,  8,  9,  0xee, 0xee, 0xee,  // bottom row
        10, 11, 12, 13, 14, 15, 16, 17, 18, 0xee, 0xee, 0xee,  // top row
    };
    const GLuint texture = upload_bitmap_texture(BitmapImage{pixels, 3, 2}, GL_CLAMP, GL_NEAREST);
    ASSERT_NE(texture, 0u);
    GLint value = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
    EXPECT_EQ(static_cast<GLuint>(value), texture) << "stays bound";

    unsigned char texels[3 * 2 * 4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    // Stored bytes 1, 2, 3 are blue, green, red and come back as 3, 2, 1 with alpha 255. The
    // second row starts at 12, 11, 10; had the padding been taken for pixels, 0xee would show up
    // there.
    const unsigned char expected[] = {3,  2,  1,  255, 6,  5,  4,  255, 9,  8,  7,  255,
                                      12, 11, 10, 255, 15, 14, 13, 255, 18, 17, 16, 255};
    for (size_t i = 0; i < sizeof expected; ++i) EXPECT_EQ(texels[i], expected[i]) << "byte " << i;

    const struct {
        GLenum name;
        GLint expected;
    } parameters[] = {{GL_TEXTURE_WRAP_S, GL_CLAMP},          {GL_TEXTURE_WRAP_T, GL_CLAMP},
                      {GL_TEXTURE_MIN_FILTER, GL_NEAREST},     {GL_TEXTURE_MAG_FILTER, GL_NEAREST},
                      {GL_GENERATE_MIPMAP, GL_TRUE}};
    for (const auto& p : parameters) {
        glGetTexParameteriv(GL_TEXTURE_2D, p.name, &value);
        EXPECT_EQ(value, p.expected) << std::hex << p.name;
    }
    // Level 1 of a texture 3 texels wide is 3 / 2 = 1 wide. A level that was never made would
    // report 0.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &value);
    EXPECT_EQ(value, 1) << "mipmaps were generated";

    EXPECT_EQ(load_bitmap_texture(4242, GL_CLAMP, GL_NEAREST), 0u) << "no such bitmap";
}

TEST_F(AtlasTest, BuiltInAtlasLoadsAs256By256) {
    if (!find_bitmap_resource(atlas_resource_id)) GTEST_SKIP() << "built without the atlas image";
    const GLuint texture = load_bitmap_texture(atlas_resource_id, GL_CLAMP, GL_NEAREST);
    ASSERT_NE(texture, 0u);
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    EXPECT_EQ(w, 256);
    EXPECT_EQ(h, 256);
}

// A 256 x 256 atlas with each sprite region filled white and a marker in some corners; black
// elsewhere. x, y count from the image's top-left corner.
class MarkedAtlas {
public:
    // Each marker is set after its region is filled, or the white would cover it. Region ends are
    // exclusive: the skull spans 0 to 11, so its right-hand marker sits at x 11.
    MarkedAtlas() : pixels(256 * 256 * 3, 0) {
        fill(0, 0, 12, 12, white);       // skull
        set(0, 0, red), set(11, 0, green), set(0, 11, blue);
        fill(192, 0, 256, 8, white);     // label
        set(192, 0, red);
        fill(0, 210, 26, 256, white);    // stroke
        set(0, 210, red), set(0, 255, blue);
        fill(150, 221, 256, 256, white);  // logo letters
        set(150, 221, red), set(255, 255, green);
    }
    // The result points into `pixels`, so it is valid only while this object lives.
    BitmapImage image() const { return BitmapImage{pixels.data(), 256, 256}; }

private:
    // Rows are stored bottom first, so y is flipped: the top-left pixel (0, 0) starts at byte 255
    // * 256 * 3 = 195840. A row takes 768 bytes, a multiple of four, and so needs no padding.
    void set(int x, int y, Rgb c) {
        unsigned char* p = &pixels[static_cast<size_t>(((255 - y) * 256 + x) * 3)];
        p[0] = c.b, p[1] = c.g, p[2] = c.r;
    }
    void fill(int x0, int y0, int x1, int y1, Rgb c) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) set(x, y, c);
    }
    std::vector<unsigned char> pixels;
};

// The edges start inside out, so the first lit pixel sets all four. An all-black picture leaves
// `lit` at 0 and the end edges at -1.
struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;  // end exclusive
    int lit = 0;
};

// Finds the bounding box of the pixels that are not pure black and counts them. When the count
// equals the box's area, the drawn shape has no gaps, which is how the tests notice a culled quad.
Box lit_box(const Picture& picture) {
    Box box;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (!(picture.at(x, y) == black)) {
                box.x0 = std::min(box.x0, x), box.y0 = std::min(box.y0, y);
                box.x1 = std::max(box.x1, x + 1), box.y1 = std::max(box.y1, y + 1);
                ++box.lit;
            }
    return box;
}

// Expects the model-view matrix to be current, as set_projection(true) leaves it; otherwise
// glLoadIdentity would wipe out the projection. Bound texture, texture environment and colour are
// the caller's to set.
Picture draw_at(int x, int y, const int* vertices, const float* tex_coords, int count) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glLoadIdentity();
    glTranslatef(static_cast<float>(x), static_cast<float>(y), 0);
    draw_sprite(vertices, tex_coords, count);
    return read_window();
}

TEST_F(AtlasTest, SpritesAreUprightCounterClockwiseAndSizedByTheLayout) {
    const ScreenLayout layout = compute_screen_layout(800, 450);  // ui_scale 2
    ASSERT_EQ(layout.ui_scale, 2);
    build_atlas_quads(layout);
    MarkedAtlas atlas;
    // The upload leaves its texture bound, so the draws below sample it without a bind here.
    upload_bitmap_texture(atlas.image(), GL_CLAMP, GL_NEAREST);
    glEnable(GL_TEXTURE_2D);
    // GL_REPLACE shows the texel colours unchanged by the current colour, which the exact
    // comparisons with the markers need.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    set_projection(true);
    // With culling on, a quad listed in the wrong direction disappears, so the lit counts below
    // check the vertex order as well.
    ASSERT_TRUE(glIsEnabled(GL_CULL_FACE));

    // The sizes are texels times pixels per texel: the skull is 12 * 4 = 48, the logo 106 * 2 by
    // 35 * 2, and the emblem two halves of 26 * 2 = 52 across. The label is stretched unevenly, 1
    // pixel per texel across and 2 down.
    const struct {
        const char* name;
        const int* vertices;
        const float* tex_coords;
        int count;
        int x, y, w, h;  // expected on-screen box, relative to the translation
        int texel;       // screen pixels per atlas texel, across
    } sprites[] = {
        {"skull", skull_vertices, skull_tex_coords, 4, 0, 0, 48, 48, 4},
        {"emblem", emblem_vertices, emblem_tex_coords, 8, 0, 0, 104, 92, 2},
        {"logo", logo_vertices, logo_tex_coords, 4, 0, 0, 212, 70, 2},
        {"label", label_vertices, label_tex_coords, 4, 42, 42, 64, 16, 1},
    };
    const int tx = 5, ty = 3;
    for (const auto& s : sprites) {
        const Picture picture = draw_at(tx, ty, s.vertices, s.tex_coords, s.count);
        save_picture(picture, s.name, 3);
        const Box box = lit_box(picture);
        EXPECT_EQ(box.x0, tx + s.x) << s.name;
        EXPECT_EQ(box.y0, ty + s.y) << s.name;
        EXPECT_EQ(box.x1 - box.x0, s.w) << s.name;
        EXPECT_EQ(box.y1 - box.y0, s.h) << s.name;
        EXPECT_EQ(box.lit, s.w * s.h) << s.name << ": every quad faces the viewer";
        // The region's top-left texel lands at the sprite's top-left: upright, not mirrored.
        EXPECT_EQ(picture.at(box.x0, box.y0), red) << s.name;
        EXPECT_EQ(picture.at(box.x0 + s.texel, box.y0), white) << s.name << ": a sharp texel block";
    }

    const Picture skull = draw_at(tx, ty, skull_vertices, skull_tex_coords, 4);
    EXPECT_EQ(skull.at(tx + 47, ty), green) << "top-right texel at the top-right";
    EXPECT_EQ(skull.at(tx, ty + 47), blue) << "bottom-left texel at the bottom-left";
    EXPECT_EQ(skull.at(tx + 3, ty + 3), red) << "one texel is 4 x 4 pixels at ui_scale 2";
    EXPECT_EQ(skull.at(tx + 4, ty + 4), white);

    const Picture logo = draw_at(tx, ty, logo_vertices, logo_tex_coords, 4);
    EXPECT_EQ(logo.at(tx + 211, ty + 69), green) << "bottom-right texel at the bottom-right";

    // The emblem: the stroke as stored on the left, mirrored on the right, meeting in the middle.
    const Picture emblem = draw_at(tx, ty, emblem_vertices, emblem_tex_coords, 8);
    EXPECT_EQ(emblem.at(tx, ty + 91), blue);
    EXPECT_EQ(emblem.at(tx + 103, ty), red);
    EXPECT_EQ(emblem.at(tx + 103, ty + 91), blue);
    // Columns x and 103 - x are mirror partners: 0 pairs with 103, and 51 with 52 at the seam.
    for (int y = 0; y < 92; ++y)
        for (int x = 0; x < 52; ++x)
            ASSERT_EQ(emblem.at(tx + x, ty + y), emblem.at(tx + 103 - x, ty + y)) << x << ", " << y;
}

TEST_F(AtlasTest, GlyphQuadsAreCentredAndFaceTheViewer) {
    build_atlas_quads(compute_screen_layout(1280, 720));  // ui_scale 3
    set_projection(true);
    glDisable(GL_TEXTURE_2D);
    glColor3ub(255, 255, 255);
    // Texturing is off, so the coordinates don't affect the picture; the array only has to hold
    // two values for each of the four vertices.
    const float no_tex_coords[8] = {};
    const struct {
        const char* name;
        const int* vertices;
        int w, h;
    } glyphs[] = {{"console", console_glyph_vertices, 12, 24}, {"overlay", overlay_glyph_vertices, 30, 30}};
    for (const auto& g : glyphs) {
        const Box box = lit_box(draw_at(50, 40, g.vertices, no_tex_coords, 4));
        // The translation is the glyph's centre. The 12 x 24 console glyph at (50, 40) covers x 44
        // to 56 and y 28 to 52, ends exclusive.
        EXPECT_EQ(box.x0, 50 - g.w / 2) << g.name;
        EXPECT_EQ(box.y0, 40 - g.h / 2) << g.name;
        EXPECT_EQ(box.x1, 50 + g.w / 2) << g.name;
        EXPECT_EQ(box.y1, 40 + g.h / 2) << g.name;
        EXPECT_EQ(box.lit, g.w * g.h) << g.name;
    }
}

}  // namespace

namespace {

class BuiltInAtlasTest : public GlTest {
protected:
    // At this scale the logo is 318 pixels wide and the emblem 138 high, so both just fit.
    BuiltInAtlasTest() { width = 320, height = 140; }
};

// The atlas image's pixel at (x, y) counted from its top-left corner.
Rgb atlas_pixel(const BitmapImage& image, int x, int y) {
    // Undoes the bottom-first rows and the blue-green-red order. The index allows for no row
    // padding, which holds when the width times 3 is a multiple of four, as it is for 256.
    const unsigned char* p = &image.pixels[static_cast<size_t>(((image.height - 1 - y) * image.width + x) * 3)];
    return Rgb{p[2], p[1], p[0]};
}

TEST_F(BuiltInAtlasTest, SpritesShowTheirRegionsUprightAtUiScale3) {
    const BitmapImage* image = find_bitmap_resource(atlas_resource_id);
    if (!image) GTEST_SKIP() << "built without the atlas image";
    const ScreenLayout layout = compute_screen_layout(1280, 720);
    build_atlas_quads(layout);
    atlas_texture = load_bitmap_texture(atlas_resource_id, GL_CLAMP, GL_NEAREST);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    set_projection(true);

    // Each screen pixel shows the texel under its centre; `mirrored` reads the region right to left.
    const struct {
        const char* name;
        const int* vertices;
        const float* tex_coords;
        int count;
        int screen_x, screen_y, screen_w, screen_h;
        int atlas_x, atlas_y, atlas_w, atlas_h;
    } sprites[] = {
        {"real_skull", skull_vertices, skull_tex_coords, 4, 0, 0, 72, 72, 0, 0, 12, 12},
        {"real_logo", logo_vertices, logo_tex_coords, 4, 0, 0, 318, 105, 150, 221, 106, 35},
        {"real_label", label_vertices, label_tex_coords, 4, 63, 63, 96, 24, 192, 0, 64, 8},
        {"real_emblem_left", emblem_vertices + 8, emblem_tex_coords + 8, 4, 0, 0, 78, 138, 0, 210, 26, 46},
    };
    // The emblem's left half is its second quad. The first quad takes four vertices of two values
    // each, hence the offset of 8 into both arrays.
    for (const auto& s : sprites) {
        const Picture picture = draw_at(0, 0, s.vertices, s.tex_coords, s.count);
        save_picture(picture, s.name, 2);
        int wrong = 0;
        for (int y = 0; y < s.screen_h; ++y)
            for (int x = 0; x < s.screen_w; ++x) {
                // The pixel's centre, (x + 0.5) / screen_w of the way across, worked out in
                // integers. For the 72-pixel skull, x 5 gives 11 * 12 / 144 = 0 and x 6 gives 13 *
                // 12 / 144 = 1, so each texel covers six pixels.
                const int ax = s.atlas_x + (2 * x + 1) * s.atlas_w / (2 * s.screen_w);
                const int ay = s.atlas_y + (2 * y + 1) * s.atlas_h / (2 * s.screen_h);
                wrong += !(picture.at(s.screen_x + x, s.screen_y + y) == atlas_pixel(*image, ax, ay));
            }
        EXPECT_EQ(wrong, 0) << s.name;
    }

    // The whole emblem: the right half is the left half mirrored, so they meet in the middle.
    const Picture emblem = draw_at(0, 0, emblem_vertices, emblem_tex_coords, 8);
    save_picture(emblem, "real_emblem", 2);
    int lit = 0, asymmetric = 0;
    for (int y = 0; y < 138; ++y)
        for (int x = 0; x < 78; ++x) {
            // An all-black picture would pass the symmetry check too, so lit pixels are counted
            // alongside. The halves are 78 wide, which pairs column 0 with 155 and 77 with 78.
            lit += !(emblem.at(x, y) == black);
            asymmetric += !(emblem.at(x, y) == emblem.at(155 - x, y));
        }
    EXPECT_GT(lit, 0) << "the stroke is drawn";
    EXPECT_EQ(asymmetric, 0);
}

}  // namespace
