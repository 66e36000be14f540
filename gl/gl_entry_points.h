// The run-time OpenGL entry points: the 2.0 shader calls, the framebuffer-object extension and
// multitexture selection, fetched by name once the rendering context is current. Everything in gl/
// and the director calls these through `gl_entry_points` only.
#pragma once

#include <GL/gl.h>

struct GlEntryPoints {
    // Fetched in this order; the names are the exact strings passed to get_proc_address.
    GLuint (*create_shader)(GLenum type);                                         //  1 glCreateShader
    void (*delete_shader)(GLuint shader);                                         //  2 glDeleteShader
    void (*attach_shader)(GLuint program, GLuint shader);                         //  3 glAttachShader
    void (*detach_shader)(GLuint program, GLuint shader);                         //  4 glDetachShader
    void (*compile_shader)(GLuint shader);                                        //  5 glCompileShader
    void (*get_shader_iv)(GLuint shader, GLenum name, GLint* value);              //  6 glGetShaderiv
    void (*get_shader_info_log)(GLuint shader, GLsizei size, GLsizei* length, GLchar* log);  // 7
    void (*shader_source)(GLuint shader, GLsizei count, const GLchar* const* text,
                          const GLint* length);                                   //  8 glShaderSource
    GLuint (*create_program)();                                                   //  9 glCreateProgram
    void (*delete_program)(GLuint program);                                       // 10 glDeleteProgram
    void (*link_program)(GLuint program);                                         // 11 glLinkProgram
    void (*use_program)(GLuint program);                                          // 12 glUseProgram
    void (*get_program_iv)(GLuint program, GLenum name, GLint* value);            // 13 glGetProgramiv
    void (*get_program_info_log)(GLuint program, GLsizei size, GLsizei* length, GLchar* log);  // 14
    GLint (*get_uniform_location_arb)(GLuint program, const GLchar* name);        // 15 glGetUniformLocationARB
    void (*uniform_1f)(GLint location, GLfloat x);                                // 16 glUniform1f
    void (*uniform_2f)(GLint location, GLfloat x, GLfloat y);                     // 17 glUniform2f
    void (*uniform_3f)(GLint location, GLfloat x, GLfloat y, GLfloat z);          // 18 glUniform3f
    void (*uniform_4f)(GLint location, GLfloat x, GLfloat y, GLfloat z, GLfloat w);  // 19 glUniform4f
    void (*uniform_1i)(GLint location, GLint x);                                  // 20 glUniform1i
    void (*uniform_2i)(GLint location, GLint x, GLint y);                         // 21 glUniform2i
    void (*uniform_3i)(GLint location, GLint x, GLint y, GLint z);                // 22 glUniform3i
    void (*uniform_4i)(GLint location, GLint x, GLint y, GLint z, GLint w);       // 23 glUniform4i
    void (*uniform_matrix_4fv)(GLint location, GLsizei count, GLboolean transpose,
                               const GLfloat* value);                             // 24 glUniformMatrix4fv
    GLint (*get_attrib_location)(GLuint program, const GLchar* name);             // 25 glGetAttribLocation
    void (*vertex_attrib_1f)(GLuint index, GLfloat x);                            // 26 glVertexAttrib1f
    void (*vertex_attrib_2f)(GLuint index, GLfloat x, GLfloat y);                 // 27 glVertexAttrib2f
    void (*vertex_attrib_3f)(GLuint index, GLfloat x, GLfloat y, GLfloat z);      // 28 glVertexAttrib3f
    void (*vertex_attrib_4f)(GLuint index, GLfloat x, GLfloat y, GLfloat z, GLfloat w);  // 29
    void (*gen_framebuffers_ext)(GLsizei count, GLuint* names);                   // 30 glGenFramebuffersEXT
    void (*bind_framebuffer_ext)(GLenum target, GLuint framebuffer);              // 31 glBindFramebufferEXT
    void (*delete_framebuffers_ext)(GLsizei count, const GLuint* names);          // 32 glDeleteFramebuffersEXT
    void (*gen_renderbuffers_ext)(GLsizei count, GLuint* names);                  // 33 glGenRenderbuffersEXT
    void (*bind_renderbuffer_ext)(GLenum target, GLuint renderbuffer);            // 34 glBindRenderbufferEXT
    void (*delete_renderbuffers_ext)(GLsizei count, const GLuint* names);         // 35 glDeleteRenderbuffersEXT
    void (*framebuffer_texture_2d_ext)(GLenum target, GLenum attachment, GLenum texture_target,
                                       GLuint texture, GLint level);              // 36 glFramebufferTexture2DEXT
    void (*framebuffer_renderbuffer_ext)(GLenum target, GLenum attachment,
                                         GLenum renderbuffer_target,
                                         GLuint renderbuffer);                    // 37 glFramebufferRenderbufferEXT
    GLenum (*check_framebuffer_status_ext)(GLenum target);                        // 38 glCheckFramebufferStatusEXT
    void (*renderbuffer_storage_ext)(GLenum target, GLenum format, GLsizei width,
                                     GLsizei height);                             // 39 glRenderbufferStorageEXT
    void (*active_texture_arb)(GLenum unit);                                      // 40 glActiveTextureARB
    void (*draw_buffers)(GLsizei count, const GLenum* buffers);                   // 41 glDrawBuffers
};

// Process-wide; every pointer is null until `GlResources::load_gl_entry_points` has run.
extern GlEntryPoints gl_entry_points;

constexpr int gl_entry_point_count = 41;
// The names in fetch order, index 0 = entry 1.
extern const char* const gl_entry_point_names[gl_entry_point_count];

// The text raised when the context cannot run the production's GLSL side.
extern const char* const gl_hook_failure_text;

// Fetches every entry in order through the platform's get_proc_address. Throws `GlslError` with
// `gl_hook_failure_text` when "glCreateShader" is missing (nothing else is fetched then), when any
// other entry the production calls is missing, when the context's version is below 2.0 or when it
// lacks GL_EXT_framebuffer_object (some loaders return an address for any name).
void fetch_gl_entry_points();

// True when the version string reads 2.0 or later and the extension list holds the exact token
// "GL_EXT_framebuffer_object". Null strings fail.
bool gl_context_capable(const char* version, const char* extensions);
