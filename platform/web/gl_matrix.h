// 4 x 4 matrices as the fixed-function pipeline keeps them: column-major, each operation multiplies
// the current matrix on the right, so the last one named applies to the vertex first.
#pragma once

struct GlMatrix {
    float m[16];
};

GlMatrix matrix_identity();
GlMatrix matrix_multiply(const GlMatrix& a, const GlMatrix& b);  // a * b
GlMatrix matrix_translation(float x, float y, float z);
// Rotation by `degrees` counter-clockwise about the axis (x, y, z), which need not be unit length.
GlMatrix matrix_rotation(float degrees, float x, float y, float z);
GlMatrix matrix_scale(float x, float y, float z);
// The projections of the utility library, computed in double precision as it does.
GlMatrix matrix_ortho(double left, double right, double bottom, double top, double z_near, double z_far);
GlMatrix matrix_perspective(double fovy_degrees, double aspect, double z_near, double z_far);
// out = m * (x, y, z, w)
void matrix_transform(const GlMatrix& m, const float in[4], float out[4]);
