/*
 * Builds, combines and applies 4 x 4 float matrices in which the element at a given row and column
 * sits at m[column * 4 + row]. The builders fill only the elements that differ from an identity or
 * zero matrix, matrix_multiply composes two results, and matrix_transform applies one to a column
 * vector. No state is kept between calls, and results are returned by value, so a matrix can be
 * replaced by its own product.
 */
#include "platform/web/gl_matrix.h"

#include <cmath>

GlMatrix matrix_identity() {
    GlMatrix r{};
    r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1.0f;
    return r;
}

GlMatrix matrix_multiply(const GlMatrix& a, const GlMatrix& b) {
    GlMatrix r{};
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a.m[k * 4 + row] * b.m[column * 4 + k];
            r.m[column * 4 + row] = sum;
        }
    return r;
}

GlMatrix matrix_translation(float x, float y, float z) {
    GlMatrix r = matrix_identity();
    r.m[12] = x;
    r.m[13] = y;
    r.m[14] = z;
    return r;
}

GlMatrix matrix_rotation(float degrees, float x, float y, float z) {
    const float length = std::sqrt(x * x + y * y + z * z);
    // A zero axis has no direction, and normalising it would divide by zero.
    if (length == 0.0f) return matrix_identity();
    x /= length;
    y /= length;
    z /= length;
    const float radians = degrees * 3.14159265358979323846f / 180.0f;
    const float c = std::cos(radians), s = std::sin(radians), t = 1.0f - c;
    GlMatrix r = matrix_identity();
    // For 90 degrees about z, c is 0 and s is 1: m[1] becomes 1 and m[4] becomes -1, so (1, 0)
    // turns to (0, 1).
    r.m[0] = x * x * t + c;
    r.m[1] = y * x * t + z * s;
    r.m[2] = x * z * t - y * s;
    r.m[4] = x * y * t - z * s;
    r.m[5] = y * y * t + c;
    r.m[6] = y * z * t + x * s;
    r.m[8] = x * z * t + y * s;
    r.m[9] = y * z * t - x * s;
    r.m[10] = z * z * t + c;
    return r;
}

GlMatrix matrix_scale(float x, float y, float z) {
    GlMatrix r = matrix_identity();
    r.m[0] = x;
    r.m[5] = y;
    r.m[10] = z;
    return r;
}

GlMatrix matrix_ortho(double left, double right, double bottom, double top, double z_near, double z_far) {
    GlMatrix r = matrix_identity();
    // With left 0 and right 640 the scale is 0.003125 and m[12] is -1, so x = 0 lands on -1 and x
    // = 640 on 1. Opposite planes must differ, or the divisions fail.
    r.m[0] = static_cast<float>(2.0 / (right - left));
    r.m[5] = static_cast<float>(2.0 / (top - bottom));
    r.m[10] = static_cast<float>(-2.0 / (z_far - z_near));
    r.m[12] = static_cast<float>(-(right + left) / (right - left));
    r.m[13] = static_cast<float>(-(top + bottom) / (top - bottom));
    r.m[14] = static_cast<float>(-(z_far + z_near) / (z_far - z_near));
    return r;
}

GlMatrix matrix_perspective(double fovy_degrees, double aspect, double z_near, double z_far) {
    const double radians = fovy_degrees / 2.0 * 3.14159265358979323846 / 180.0;
    const double f = std::cos(radians) / std::sin(radians);
    // Starts from zeros, not the identity: m[15] must stay 0 so that w is exactly -z.
    GlMatrix r{};
    r.m[0] = static_cast<float>(f / aspect);
    r.m[5] = static_cast<float>(f);
    r.m[10] = static_cast<float>(-(z_far + z_near) / (z_far - z_near));
    r.m[11] = -1.0f;
    // With z_near 1 and z_far 3, m[10] is -2 and m[14] is -3: z = -1 gives -1 / 1 = -1, and z = -3
    // gives 3 / 3 = 1.
    r.m[14] = static_cast<float>(-2.0 * z_near * z_far / (z_far - z_near));
    return r;
}

// Writes out while still reading in, so the two arrays must not overlap.
void matrix_transform(const GlMatrix& m, const float in[4], float out[4]) {
    for (int row = 0; row < 4; ++row)
        out[row] = m.m[row] * in[0] + m.m[4 + row] * in[1] + m.m[8 + row] * in[2] + m.m[12 + row] * in[3];
}
