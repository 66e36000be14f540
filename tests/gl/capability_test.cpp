/*
 * Runs gl_context_capable over pairs of version and extension strings. It must accept a leading
 * major version of 2 or more, read as a whole number, together with the exact framebuffer token
 * between spaces or string ends. No window or GL context is needed.
 */
#include <gtest/gtest.h>

#include "gl/gl_entry_points.h"

namespace {

struct CapabilityCase {
    const char* version;
    const char* extensions;
    bool capable;
};

TEST(GlContextCapable, NeedsVersion2AndTheFramebufferObjectToken) {
    const char* fbo = "GL_ARB_multitexture GL_EXT_framebuffer_object GL_ARB_shader_objects";
    const CapabilityCase cases[] = {
        {"2.0 Mesa", fbo, true},
        {"4.5 (Compatibility Profile) Mesa 22.3.6", fbo, true},
        {"2.1", "GL_EXT_framebuffer_object", true},  // the only token
        {"1.5", fbo, false},
        {"1.1.0", fbo, false},
        {"10.0", fbo, true},  // two-digit major
        {"OpenGL ES 3.2", fbo, false},
        {"", fbo, false},
        {nullptr, fbo, false},
        {"3.0", nullptr, false},
        {"3.0", "GL_ARB_multitexture", false},
        {"3.0", "GL_EXT_framebuffer_object_foo GL_EXT_framebuffer_blit", false},  // prefix only
        {"3.0", "GL_ARB_framebuffer_object", false},
        {"3.0", "XGL_EXT_framebuffer_object", false},
    };
    // Null strings go to the function as they are; only the message replaces them, because
    // streaming a null char pointer is undefined.
    for (const CapabilityCase& c : cases)
        EXPECT_EQ(gl_context_capable(c.version, c.extensions), c.capable)
            << (c.version ? c.version : "(null)") << " / " << (c.extensions ? c.extensions : "(null)");
}

}  // namespace
