/*
 * Wraps an off-screen framebuffer made of a colour texture and an optional depth renderbuffer. The
 * constructor creates, attaches and checks them, then returns to the default framebuffer; drawing
 * goes between bind() and unbind(), and color_texture then holds the picture. The entry points
 * must be loaded and the context current throughout.
 */
#include "gl/render_target.h"

#include "gl/gl_entry_points.h"

RenderTarget::RenderTarget(int width_, int height_, GLint internal_format, GLint depth_format, GLint wrap,
                           GLint filter)
    : width(width_), height(height_) {
    const GlEntryPoints& e = gl_entry_points;
    e.gen_framebuffers_ext(1, &framebuffer);
    e.bind_framebuffer_ext(GL_FRAMEBUFFER_EXT, framebuffer);

    glGenTextures(1, &color_texture);
    // Texture calls act on the active unit. Unit 0 stays selected, with the new texture bound to
    // it, after the constructor returns.
    e.active_texture_arb(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, color_texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    // Only level 0 is allocated, so the filter must be GL_NEAREST or GL_LINEAR; a mipmapped one
    // would leave the texture incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    // The null pointer reserves storage with undefined contents, so clear or draw before sampling.
    glTexImage2D(GL_TEXTURE_2D, 0, internal_format, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    e.framebuffer_texture_2d_ext(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, color_texture, 0);

    // -1 stands for no depth buffer, and release() tests for it.
    depth_buffer = -1;
    if (depth_format != -1) {
        GLuint renderbuffer = 0;
        e.gen_renderbuffers_ext(1, &renderbuffer);
        e.bind_renderbuffer_ext(GL_RENDERBUFFER_EXT, renderbuffer);
        e.renderbuffer_storage_ext(GL_RENDERBUFFER_EXT, static_cast<GLenum>(depth_format), width, height);
        e.framebuffer_renderbuffer_ext(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                       renderbuffer);
        depth_buffer = static_cast<GLint>(renderbuffer);
    }

    // The check applies to the bound framebuffer, so it must precede the unbinding.
    status = e.check_framebuffer_status_ext(GL_FRAMEBUFFER_EXT);
    e.bind_framebuffer_ext(GL_FRAMEBUFFER_EXT, 0);
}

void RenderTarget::bind() const { gl_entry_points.bind_framebuffer_ext(GL_FRAMEBUFFER_EXT, framebuffer); }

// Goes back to framebuffer 0, not to the one bound before, so bind/unbind pairs do not nest.
void RenderTarget::unbind() const { gl_entry_points.bind_framebuffer_ext(GL_FRAMEBUFFER_EXT, 0); }

// Clears whichever framebuffer is bound, so call bind() first.
void RenderTarget::clear_color_depth(float r, float g, float b, float a) const {
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// The fields keep their old GL names afterwards; the registry calls this once, just before the
// delete.
void RenderTarget::release() {
    const GlEntryPoints& e = gl_entry_points;
    e.delete_framebuffers_ext(1, &framebuffer);
    glDeleteTextures(1, &color_texture);
    if (depth_buffer != -1) {
        const GLuint renderbuffer = static_cast<GLuint>(depth_buffer);
        e.delete_renderbuffers_ext(1, &renderbuffer);
    }
}
