// Drawing helpers every layer of the frame uses: the projection, the full-screen quad all shader
// passes run through, copying a target to the bound framebuffer, and a plain rectangle.
#pragma once

class RenderTarget;

// Viewport (0, 0, window_width, window_height) from `shell`; resets the projection to pixel units
// with the origin top-left and y downward (ortho) or to a 70-degree perspective (near 0.1, far
// 1000). Leaves the matrix mode at model-view without resetting it.
void set_projection(bool ortho);

// Disables blending and points the vertex and texture-coordinate arrays at the full-screen quad.
// Call it before draw_quad/draw_texture whenever sprites may have repointed the arrays.
void prepare_quad_arrays();

// Resets the model-view matrix and draws the full-screen quad (clip-space positions: it covers the
// viewport whatever the matrices are; texture (0, 0) at the bottom-left).
void draw_quad();

// Copies the target's texture over the whole viewport of the bound framebuffer with copy_program
// on `unit`; no program is current afterwards.
void draw_texture(const RenderTarget& target, int unit);

// Resets the model-view matrix and draws one quad (x + w, y), (x, y), (x, y + h), (x + w, y + h)
// in the current colour and texture state.
void draw_rect(int x, int y, int w, int h);

// The full-screen quad's arrays, counter-clockwise: 4 floats of position, 2 of texture coordinate.
extern const float quad_positions[16];
extern const float quad_tex_coords[8];
