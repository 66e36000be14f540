// An off-screen colour buffer: a framebuffer object with one 2D colour texture and an optional
// depth renderbuffer. Owned by the `GlResources` registry; rendered into, then sampled.
#pragma once

#include <GL/gl.h>

class RenderTarget {
public:
    // Builds the framebuffer, texture (no mipmaps, contents undefined) and, unless depth_format is
    // -1, the depth renderbuffer; framebuffer 0 is bound again afterwards, the texture stays bound
    // on unit 0. Needs the entry points and a current context.
    RenderTarget(int width, int height, GLint internal_format, GLint depth_format, GLint wrap, GLint filter);

    // Drawing goes to this target. The viewport is left as it is.
    void bind() const;
    // Drawing goes to the window again, whichever target this is called on.
    void unbind() const;
    // Clears colour and depth of whatever framebuffer is bound.
    void clear_color_depth(float r, float g, float b, float a) const;
    GLuint texture() const { return color_texture; }

    // Deletes framebuffer, texture and depth renderbuffer. Needs the context current.
    void release();

    RenderTarget* prev = nullptr;
    RenderTarget* next = nullptr;
    int width;
    int height;
    GLuint framebuffer = 0;
    GLuint color_texture = 0;
    GLint depth_buffer = -1;  // renderbuffer name, -1 for none
    GLenum status = 0;        // completeness status read at construction
};
