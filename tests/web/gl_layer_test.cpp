// The platform-free parts of the GL layer: the matrices of the fixed-function calls and the
// triangles that stand for quads and wide outlines.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/web/gl_matrix.h"
#include "platform/web/gl_primitives.h"

namespace {

void transform(const GlMatrix& m, float x, float y, float z, float out[4]) {
    const float in[4] = {x, y, z, 1.0f};
    matrix_transform(m, in, out);
}

TEST(GlLayerMatrix, ProjectionsAndTransformsInTheFixedFunctionOrder) {
    float p[4];
    // The pixel projection: origin top-left, y downwards.
    const GlMatrix pixels = matrix_ortho(0, 1280, 720, 0, -1, 1);
    transform(pixels, 0, 0, 0, p);
    EXPECT_FLOAT_EQ(p[0], -1.0f);
    EXPECT_FLOAT_EQ(p[1], 1.0f);
    transform(pixels, 1280, 720, 0, p);
    EXPECT_FLOAT_EQ(p[0], 1.0f);
    EXPECT_FLOAT_EQ(p[1], -1.0f);

    // Translate then scale: the scale applies to the vertex first.
    const GlMatrix m = matrix_multiply(matrix_translation(10, 20, 0), matrix_scale(2, 3, 1));
    transform(m, 1, 1, 0, p);
    EXPECT_FLOAT_EQ(p[0], 12.0f);
    EXPECT_FLOAT_EQ(p[1], 23.0f);

    // A quarter turn about z takes x to y; the axis need not be unit length.
    transform(matrix_rotation(90, 0, 0, 5), 1, 0, 0, p);
    EXPECT_NEAR(p[0], 0.0f, 1e-6f);
    EXPECT_NEAR(p[1], 1.0f, 1e-6f);

    // The perspective: a point on the near plane lands at depth -1, on the far plane at +1, and
    // the top of the 70-degree field of view at y = 1.
    const GlMatrix persp = matrix_perspective(70, 16.0 / 9.0, 0.1, 1000);
    transform(persp, 0, 0, -0.1f, p);
    EXPECT_NEAR(p[2] / p[3], -1.0f, 1e-5f);
    transform(persp, 0, 0, -1000, p);
    EXPECT_NEAR(p[2] / p[3], 1.0f, 1e-4f);
    transform(persp, 0, std::tan(35.0f * 3.14159265f / 180.0f), -1, p);
    EXPECT_NEAR(p[1] / p[3], 1.0f, 1e-5f);
}

ClipVertex at(float x, float y) { return {{x, y, 0, 1}, {x, y}}; }

TEST(GlLayerPrimitives, QuadsSplitIntoTwoTrianglesAndIncompleteOnesAreDropped) {
    const ClipVertex quads[6] = {at(0, 0), at(1, 0), at(1, 1), at(0, 1), at(5, 5), at(6, 6)};
    ClipVertex out[12];
    ASSERT_EQ(fill_triangles(PrimitiveKind::quads, quads, 6, out, 12), 6u);
    const int expected[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i].position[0], quads[expected[i]].position[0]) << i;
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i].position[1], quads[expected[i]].position[1]) << i;
    // Triangles pass as they are; capacity is never exceeded and only whole triangles are written.
    EXPECT_EQ(fill_triangles(PrimitiveKind::triangles, quads, 6, out, 12), 6u);
    EXPECT_EQ(fill_triangles(PrimitiveKind::quads, quads, 4, out, 5), 3u);
}

TEST(GlLayerPrimitives, OutlinesAreWidenedAlongTheMinorAxisAndCulledBeforehand) {
    const ViewportRect viewport{0, 0, 100, 50};
    // A counter-clockwise triangle (front-facing) and the same one clockwise.
    const ClipVertex front[3] = {at(-0.5f, -0.5f), at(0.5f, -0.5f), at(-0.5f, 0.5f)};
    const ClipVertex back[3] = {front[0], front[2], front[1]};
    ClipVertex out[64];
    ASSERT_EQ(outline_triangles(PrimitiveKind::triangles, front, 3, true, 2.0f, viewport, out, 64), 18u);
    EXPECT_EQ(outline_triangles(PrimitiveKind::triangles, back, 3, true, 2.0f, viewport, out, 64), 0u);
    EXPECT_EQ(outline_triangles(PrimitiveKind::triangles, back, 3, false, 2.0f, viewport, out, 64), 18u);

    // The first edge runs along x: widened by one pixel each way in y (2 / 50 in clip units), x kept.
    ASSERT_EQ(outline_triangles(PrimitiveKind::triangles, front, 3, true, 2.0f, viewport, out, 64), 18u);
    EXPECT_FLOAT_EQ(out[0].position[0], -0.5f);
    EXPECT_FLOAT_EQ(out[0].position[1], -0.5f - 2.0f / 50.0f);
    EXPECT_FLOAT_EQ(out[1].position[1], -0.5f + 2.0f / 50.0f);
    // The third edge (back to the first corner) runs along y: widened in x by 2 / 100.
    EXPECT_FLOAT_EQ(out[12].position[0], -0.5f - 2.0f / 100.0f);
    EXPECT_FLOAT_EQ(out[12].position[1], 0.5f);
    // Texture coordinates follow their corners.
    EXPECT_FLOAT_EQ(out[0].tex_coord[0], -0.5f);
}

}  // namespace
