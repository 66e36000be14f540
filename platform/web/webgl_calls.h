// The browser's WebGL 1 calls under the names the toolchain gives them beside the plain GL names,
// so that our GL layer can define the plain names itself and still reach the real ones.
#pragma once

#include <GL/gl.h>

// These are GL's own numeric values and go to the browser unchanged. Another header may define the
// same names only with the same spelling of the value, or the preprocessor complains.
#define GL_ARRAY_BUFFER 0x8892
#define GL_DYNAMIC_DRAW 0x88E8
#define GL_RENDERBUFFER 0x8D41
#define GL_FRAMEBUFFER 0x8D40

extern "C" {
// C linkage keeps parameter types out of the symbol, so each signature here has to be kept in step
// with the toolchain's by hand.
void emscripten_glEnable(GLenum capability);
void emscripten_glDisable(GLenum capability);
void emscripten_glViewport(GLint x, GLint y, GLsizei width, GLsizei height);
void emscripten_glTexParameteri(GLenum target, GLenum name, GLint value);
// WebGL 1 does no format conversion on upload: internal_format must equal format, so an old-style
// component count such as 3 has to become GL_RGB first.
void emscripten_glTexImage2D(GLenum target, GLint level, GLint internal_format, GLsizei width, GLsizei height,
                             GLint border, GLenum format, GLenum type, const GLvoid* pixels);
void emscripten_glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                             GLvoid* pixels);
// This takes a float where desktop glClearDepth takes a double, so a plain version built on it
// must narrow its argument.
void emscripten_glClearDepthf(GLclampf depth);
const GLubyte* emscripten_glGetString(GLenum name);
// WebGL 1 draws only points, lines and triangles; quads have to be split into triangles before
// they get here.
void emscripten_glDrawArrays(GLenum mode, GLint first, GLsizei count);
// Unpack alignment starts at 4, so a row of three RGB pixels (9 bytes) is taken to occupy 12
// unless it is set to 1.
void emscripten_glPixelStorei(GLenum name, GLint value);
void emscripten_glCullFace(GLenum mode);

GLuint emscripten_glCreateShader(GLenum type);
void emscripten_glDeleteShader(GLuint shader);
void emscripten_glAttachShader(GLuint program, GLuint shader);
void emscripten_glDetachShader(GLuint program, GLuint shader);
void emscripten_glCompileShader(GLuint shader);
void emscripten_glGetShaderiv(GLuint shader, GLenum name, GLint* value);
void emscripten_glGetShaderInfoLog(GLuint shader, GLsizei size, GLsizei* length, GLchar* log);
// A null length array means each string ends at its null character.
void emscripten_glShaderSource(GLuint shader, GLsizei count, const GLchar* const* text, const GLint* length);
GLuint emscripten_glCreateProgram(void);
void emscripten_glDeleteProgram(GLuint program);
void emscripten_glLinkProgram(GLuint program);
void emscripten_glUseProgram(GLuint program);
void emscripten_glGetProgramiv(GLuint program, GLenum name, GLint* value);
void emscripten_glGetProgramInfoLog(GLuint program, GLsizei size, GLsizei* length, GLchar* log);
// Gives -1 for a name that is not an active uniform, and the glUniform calls silently ignore
// location -1.
GLint emscripten_glGetUniformLocation(GLuint program, const GLchar* name);
// A binding takes effect at the next link, so call it before emscripten_glLinkProgram.
void emscripten_glBindAttribLocation(GLuint program, GLuint index, const GLchar* name);
void emscripten_glUniform1f(GLint location, GLfloat x);
void emscripten_glUniform2f(GLint location, GLfloat x, GLfloat y);
void emscripten_glUniform3f(GLint location, GLfloat x, GLfloat y, GLfloat z);
void emscripten_glUniform4f(GLint location, GLfloat x, GLfloat y, GLfloat z, GLfloat w);
void emscripten_glUniform1i(GLint location, GLint x);
void emscripten_glUniform2i(GLint location, GLint x, GLint y);
void emscripten_glUniform3i(GLint location, GLint x, GLint y, GLint z);
void emscripten_glUniform4i(GLint location, GLint x, GLint y, GLint z, GLint w);
// WebGL 1 accepts only a false transpose, so matrices must already be in column order.
void emscripten_glUniformMatrix4fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value);
GLint emscripten_glGetAttribLocation(GLuint program, const GLchar* name);
// These set the constant value a vertex attribute has while its array is disabled.
void emscripten_glVertexAttrib1f(GLuint index, GLfloat x);
void emscripten_glVertexAttrib2f(GLuint index, GLfloat x, GLfloat y);
void emscripten_glVertexAttrib3f(GLuint index, GLfloat x, GLfloat y, GLfloat z);
void emscripten_glVertexAttrib4f(GLuint index, GLfloat x, GLfloat y, GLfloat z, GLfloat w);
void emscripten_glGenFramebuffers(GLsizei count, GLuint* names);
void emscripten_glBindFramebuffer(GLenum target, GLuint framebuffer);
void emscripten_glDeleteFramebuffers(GLsizei count, const GLuint* names);
void emscripten_glGenRenderbuffers(GLsizei count, GLuint* names);
void emscripten_glBindRenderbuffer(GLenum target, GLuint renderbuffer);
void emscripten_glDeleteRenderbuffers(GLsizei count, const GLuint* names);
void emscripten_glFramebufferTexture2D(GLenum target, GLenum attachment, GLenum texture_target, GLuint texture,
                                       GLint level);
void emscripten_glFramebufferRenderbuffer(GLenum target, GLenum attachment, GLenum renderbuffer_target,
                                          GLuint renderbuffer);
GLenum emscripten_glCheckFramebufferStatus(GLenum target);
void emscripten_glRenderbufferStorage(GLenum target, GLenum format, GLsizei width, GLsizei height);
void emscripten_glActiveTexture(GLenum unit);
// Multiple draw buffers are an extension in WebGL 1, not part of its core, so this depends on the
// context having it enabled.
void emscripten_glDrawBuffers(GLsizei count, const GLenum* buffers);

void emscripten_glGenBuffers(GLsizei count, GLuint* buffers);
void emscripten_glBindBuffer(GLenum target, GLuint buffer);
// Null data allocates the store without filling it from the caller. The call replaces any earlier
// store of the bound buffer.
void emscripten_glBufferData(GLenum target, long size, const GLvoid* data, GLenum usage);
// Writes inside the existing store and cannot enlarge it, so emscripten_glBufferData has to come
// first with enough room.
void emscripten_glBufferSubData(GLenum target, long offset, long size, const GLvoid* data);
void emscripten_glEnableVertexAttribArray(GLuint index);
// With a buffer bound to GL_ARRAY_BUFFER, pointer is a byte offset into it, not an address. WebGL
// has no client-side arrays, so vertices in memory must be uploaded first.
void emscripten_glVertexAttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                                      const GLvoid* pointer);
}
