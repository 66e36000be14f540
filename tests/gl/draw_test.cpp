/*
 * Checks the basic drawing calls by reading the window back and comparing exact colours. The
 * rectangle test fixes where pixel (0, 0) lies, the culling test draws the same quads under both
 * winding rules, and the last test stretches a half-size texture over the window. The fixture
 * gives each test a window and loaded entry points; each test then sets the projection itself
 * before drawing.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <vector>

#include "gl/draw.h"
#include "gl/gl_entry_points.h"
#include "gl/gl_resources.h"
#include "gl/programs.h"
#include "gl_test_support.h"

namespace {

using DrawTest = GlTest;

const Rgb black{0, 0, 0}, white{255, 255, 255}, red{255, 0, 0}, blue{0, 0, 255};

int count(const Picture& picture, Rgb colour) {
    int n = 0;
    for (const Rgb& c : picture.pixels) n += c == colour;
    return n;
}

void clear_window() {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

TEST_F(DrawTest, RectInThePixelProjectionHasItsOriginAtTheTopLeft) {
    set_projection(true);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);

    clear_window();
    glColor3ub(255, 255, 255);
    draw_rect(0, 0, width, height);
    EXPECT_EQ(count(read_window(), white), width * height) << "covers the whole window";

    clear_window();
    glColor3ub(255, 0, 0);
    draw_rect(0, 0, width, 1);
    glColor3ub(0, 0, 255);
    draw_rect(3, 2, 4, 5);
    const Picture picture = read_window();
    save_picture(picture, "draw_rect");
    for (int x = 0; x < width; ++x) {
        EXPECT_EQ(picture.at(x, 0), red) << "row 0 is the top row";
        EXPECT_EQ(picture.at(x, 1), black);
    }
    EXPECT_EQ(count(picture, blue), 4 * 5);
    // The arguments are x, y, width and height, so the rectangle covers columns 3 to 6 and rows 2
    // to 6. (6, 6) is its last pixel, and the next one right or down is still black.
    EXPECT_EQ(picture.at(3, 2), blue);
    EXPECT_EQ(picture.at(6, 6), blue);
    EXPECT_EQ(picture.at(7, 6), black);
    EXPECT_EQ(picture.at(6, 7), black);
}

TEST_F(DrawTest, QuadsListedCounterClockwiseSurviveBackFaceCulling) {
    ASSERT_TRUE(glIsEnabled(GL_CULL_FACE));
    ShaderProgram* program = resources.create_program(316, 900);
    set_projection(true);
    for (GLenum front : {GL_CCW, GL_CW}) {
        glFrontFace(front);
        const bool visible = front == GL_CCW;  // GL_CW: the same lists become back faces

        clear_window();
        program->use();
        // Shader 900 outputs (tint, level), so these values make the quad white, the colour
        // counted below.
        program->set_vec2(program->uniform_location("tint"), 1, 1);
        program->set_float(program->uniform_location("level"), 1);
        prepare_quad_arrays();
        draw_quad();
        program->unuse();
        EXPECT_EQ(count(read_window(), white), visible ? width * height : 0) << "full-screen quad";

        clear_window();
        glColor3ub(255, 255, 255);
        draw_rect(1, 1, 4, 4);
        EXPECT_EQ(count(read_window(), white), visible ? 16 : 0) << "draw_rect";
    }
    glFrontFace(GL_CCW);
}

class DrawTextureTest : public GlTest {
protected:
    DrawTextureTest() { width = 16, height = 10; }
};

TEST_F(DrawTextureTest, HalfSizeTargetStretchesTwoByTwoWithNearestFilter) {
    // draw_texture is given no program, so the copy program and its sampler location are put in
    // the shared variables before the call.
    copy_program = resources.create_program(316, 332);
    copy_uniforms.texture = copy_program->uniform_location("texture");
    ASSERT_NE(copy_uniforms.texture, -1);

    const int tw = width / 2, th = height / 2;
    RenderTarget* half = resources.create_render_target(tw, th, GL_RGBA8, GL_REPEAT, GL_NEAREST);
    // Every texel its own colour: red from the column, green from the row (from the bottom).
    auto texel = [](int i, int j) { return Rgb{uint8_t(20 + 30 * i), uint8_t(10 + 50 * j), 128}; };
    // Rows are appended from the bottom up, the order in which GL stores them. The largest values,
    // 20 + 30 * 7 = 230 and 10 + 50 * 4 = 210, still fit in a byte, so no two texels share a
    // colour.
    std::vector<uint8_t> bgra;
    for (int j = 0; j < th; ++j)
        for (int i = 0; i < tw; ++i) {
            const Rgb c = texel(i, j);
            bgra.insert(bgra.end(), {c.b, c.g, c.r, 255});
        }
    glBindTexture(GL_TEXTURE_2D, half->texture());
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, tw, th, GL_BGRA, GL_UNSIGNED_BYTE, bgra.data());

    set_projection(true);  // the window-sized viewport
    clear_window();
    prepare_quad_arrays();
    draw_texture(*half, 3);
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0) << "no program is current afterwards";

    const Picture picture = read_window();
    save_picture(picture, "draw_texture_half");
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Picture rows count from the top, texel rows from the bottom. Pixel (5, 1) in the
            // 10-row window is row 8 from the bottom and must show texel (2, 4).
            const int from_bottom = height - 1 - y;
            ASSERT_EQ(picture.at(x, y), texel(x / 2, from_bottom / 2)) << x << ", " << y;
        }
}

}  // namespace
