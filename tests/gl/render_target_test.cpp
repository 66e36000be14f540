/*
 * Creates render targets on a live GL context and checks their object state, how their textures
 * wrap, and where drawing goes after binding and unbinding. The targets come from the shared
 * registry, except one that is built directly to have no depth buffer. Pixels are compared by
 * reading the bound framebuffer back, so a check of the window needs framebuffer 0 bound first.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include "gl/gl_resources.h"
#include "gl/render_target.h"
#include "gl_test_support.h"

namespace {

using RenderTargetTest = GlTest;

const Rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255};

// Fills a 2 x 2 target's texture: bottom row (t = 0) red, green; top row blue, white.
void fill_two_by_two(const RenderTarget& target) {
    // Bytes run blue, green, red, alpha and rows go upwards from t = 0, so the leading 0, 0, 255,
    // 255 is the red texel at the bottom left.
    const uint8_t bgra[] = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255};
    // The texture stays bound afterwards, and the wrapping test's quad samples it through that
    // binding.
    glBindTexture(GL_TEXTURE_2D, target.texture());
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 2, 2, GL_BGRA, GL_UNSIGNED_BYTE, bgra);
}

TEST_F(RenderTargetTest, IsACompleteRepeatingNearestRgba8TargetWithDepth) {
    RenderTarget* target = resources.create_render_target(6, 4, GL_RGBA8, GL_REPEAT, GL_NEAREST);
    EXPECT_EQ(target->width, 6);
    EXPECT_EQ(target->height, 4);
    EXPECT_EQ(target->status, static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_EXT));
    EXPECT_NE(target->depth_buffer, -1);

    GLint value = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &value);
    EXPECT_EQ(value, 0) << "framebuffer 0 is bound again";
    glGetIntegerv(GL_ACTIVE_TEXTURE, &value);
    EXPECT_EQ(value, GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
    EXPECT_EQ(static_cast<GLuint>(value), target->texture()) << "the texture stays bound on unit 0";

    const struct {
        GLenum name;
        GLint expected;
    } parameters[] = {{GL_TEXTURE_WRAP_S, GL_REPEAT},
                      {GL_TEXTURE_WRAP_T, GL_REPEAT},
                      {GL_TEXTURE_MIN_FILTER, GL_NEAREST},
                      {GL_TEXTURE_MAG_FILTER, GL_NEAREST}};
    for (const auto& p : parameters) {
        glGetTexParameteriv(GL_TEXTURE_2D, p.name, &value);
        EXPECT_EQ(value, p.expected) << std::hex << p.name;
    }
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &value);
    EXPECT_EQ(value, GL_RGBA8);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &value);
    EXPECT_EQ(value, 6);

    // The general construction without depth.
    RenderTarget bare(4, 4, GL_RGBA8, -1, GL_CLAMP, GL_LINEAR);
    // A depth buffer of -1 stands for none; the framebuffer is still complete with its colour
    // texture alone.
    EXPECT_EQ(bare.depth_buffer, -1);
    EXPECT_EQ(bare.status, static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_EXT));
    // Built directly and not through resources, so the test releases it, before the error check so
    // that the check covers the release too.
    bare.release();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RenderTargetTest, SamplingOutsideZeroToOneWraps) {
    RenderTarget* target = resources.create_render_target(2, 2, GL_RGBA8, GL_REPEAT, GL_NEAREST);
    fill_two_by_two(*target);
    glEnable(GL_TEXTURE_2D);
    // Replace takes the texel as it is, without the current colour mixed in, so the read-back can
    // be compared exactly.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glViewport(0, 0, width, height);

    // Each range is one whole period of the texture: it must show the whole target once.
    const float ranges[][2] = {{-1.0f, 0.0f}, {1.0f, 2.0f}, {-3.0f, -2.0f}};
    for (const auto& range : ranges) {
        // Black is none of the four texel colours, so a pixel the quad missed fails the
        // comparisons below.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glBegin(GL_QUADS);  // counter-clockwise over the whole viewport
        // With the range -1 to 0, the left edge at -1 wraps to 0 and the middle at -0.5 wraps to
        // 0.5, the border between the two texels.
        glTexCoord2f(range[0], range[0]);
        glVertex2f(-1, -1);
        glTexCoord2f(range[1], range[0]);
        glVertex2f(1, -1);
        glTexCoord2f(range[1], range[1]);
        glVertex2f(1, 1);
        glTexCoord2f(range[0], range[1]);
        glVertex2f(-1, 1);
        glEnd();
        const Picture picture = read_window();
        save_picture(picture, "target_wraps");
        // Top-left quarter shows the top-left texel (blue), and so on.
        EXPECT_EQ(picture.at(2, 1), blue) << range[0];
        // On the 16 x 8 window each texel covers 8 x 4 pixels, so (13, 1) lies well inside the
        // top-right one.
        EXPECT_EQ(picture.at(width - 3, 1), white) << range[0];
        EXPECT_EQ(picture.at(2, height - 2), red) << range[0];
        EXPECT_EQ(picture.at(width - 3, height - 2), green) << range[0];
    }
}

TEST_F(RenderTargetTest, AfterUnbindOnAnyTargetDrawingGoesToTheWindow) {
    RenderTarget* a = resources.create_render_target(width, height, GL_RGBA8, GL_REPEAT, GL_NEAREST);
    RenderTarget* b = resources.create_render_target(width, height, GL_RGBA8, GL_REPEAT, GL_NEAREST);
    a->bind();
    a->clear_color_depth(1, 0, 0, 1);
    // Unbinding b while a is bound still goes back to framebuffer 0, so the green clear below
    // lands in the window and not in a.
    b->unbind();  // not the bound one
    a->clear_color_depth(0, 1, 0, 1);
    EXPECT_EQ(read_window().at(3, 3), green);
    a->bind();
    EXPECT_EQ(read_framebuffer(0, 0, width, height).at(3, 3), red) << "the target kept its own clear";
    a->unbind();
    EXPECT_EQ(read_window().at(0, 0), green);
}

}  // namespace
