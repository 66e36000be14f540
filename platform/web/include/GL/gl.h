// The OpenGL 1.x names the production uses, declared for the browser build. The fixed-function
// calls (matrices, immediate mode, client arrays, polygon mode, wide lines) and the calls whose
// arguments WebGL 1 refuses are implemented by our GL layer (platform/web/gl_layer_*.cpp) over
// WebGL 1; the rest go straight to the browser. Only what the production calls is here.
#pragma once

#include <stddef.h>

// These types and the values below must match the standard GL ones, because the layer hands most
// arguments to the browser's entry points unchanged.
typedef unsigned int GLenum;
typedef unsigned char GLboolean;
typedef unsigned int GLbitfield;
typedef void GLvoid;
typedef signed char GLbyte;
typedef short GLshort;
typedef int GLint;
typedef unsigned char GLubyte;
typedef unsigned short GLushort;
typedef unsigned int GLuint;
typedef int GLsizei;
typedef float GLfloat;
typedef float GLclampf;
typedef double GLdouble;
// Depth arrives as a double here, while WebGL takes a float, so glClearDepth narrows it.
typedef double GLclampd;
typedef char GLchar;

#define GL_FALSE 0
#define GL_TRUE 1

// Primitives and polygon modes.
#define GL_LINES 0x0001
#define GL_TRIANGLES 0x0004
#define GL_TRIANGLE_STRIP 0x0005
#define GL_TRIANGLE_FAN 0x0006
// WebGL has no quads; the layer splits each one into two triangles (see fill_triangles).
#define GL_QUADS 0x0007
#define GL_FRONT 0x0404
#define GL_BACK 0x0405
#define GL_FRONT_AND_BACK 0x0408
// A polygon mode, not to be confused with the primitive GL_LINES.
#define GL_LINE 0x1B01
#define GL_FILL 0x1B02

// Capabilities and client arrays.
#define GL_CULL_FACE 0x0B44
#define GL_DEPTH_TEST 0x0B71
#define GL_SCISSOR_TEST 0x0C11
#define GL_BLEND 0x0BE2
// Serves both as a capability and as a texture target. As a capability it must not reach the
// browser, so glEnable and glDisable intercept it; as a target it passes through.
#define GL_TEXTURE_2D 0x0DE1
#define GL_VERTEX_ARRAY 0x8074
#define GL_TEXTURE_COORD_ARRAY 0x8078

// Matrices.
#define GL_MODELVIEW 0x1700
#define GL_PROJECTION 0x1701

// Blending.
#define GL_ZERO 0
#define GL_ONE 1
#define GL_SRC_COLOR 0x0300
#define GL_ONE_MINUS_SRC_COLOR 0x0301
#define GL_SRC_ALPHA 0x0302
#define GL_ONE_MINUS_SRC_ALPHA 0x0303

// Types and pixel formats.
#define GL_BYTE 0x1400
#define GL_UNSIGNED_BYTE 0x1401
#define GL_SHORT 0x1402
#define GL_UNSIGNED_SHORT 0x1403
#define GL_INT 0x1404
#define GL_UNSIGNED_INT 0x1405
#define GL_FLOAT 0x1406
// Asked for as renderbuffer storage, this is replaced by GL_DEPTH_COMPONENT16.
#define GL_DEPTH_COMPONENT 0x1902
#define GL_ALPHA 0x1906
#define GL_RGB 0x1907
#define GL_RGBA 0x1908
#define GL_RGBA8 0x8058
// Blue-first layouts are unknown to WebGL 1, so glTexImage2D swaps the first and third bytes of
// each pixel before the upload.
#define GL_BGR_EXT 0x80E0
#define GL_BGRA 0x80E1
#define GL_DEPTH_COMPONENT16 0x81A5
// Rows are padded to a multiple of this: three GL_BGR_EXT pixels take 9 bytes, so at alignment 4
// each row occupies 12.
#define GL_UNPACK_ALIGNMENT 0x0CF5
#define GL_PACK_ALIGNMENT 0x0D05

// Textures.
#define GL_NEAREST 0x2600
#define GL_LINEAR 0x2601
#define GL_TEXTURE_MAG_FILTER 0x2800
#define GL_TEXTURE_MIN_FILTER 0x2801
#define GL_TEXTURE_WRAP_S 0x2802
#define GL_TEXTURE_WRAP_T 0x2803
#define GL_CLAMP 0x2900
#define GL_REPEAT 0x2901
#define GL_CLAMP_TO_EDGE 0x812F
#define GL_GENERATE_MIPMAP 0x8191
// The layer finds a unit's index by subtracting this value, so GL_TEXTURE1 gives 1 and further
// units must follow on consecutively.
#define GL_TEXTURE0 0x84C0
#define GL_TEXTURE1 0x84C1

// Buffers and strings.
#define GL_DEPTH_BUFFER_BIT 0x00000100
#define GL_COLOR_BUFFER_BIT 0x00004000
#define GL_VENDOR 0x1F00
#define GL_RENDERER 0x1F01
// The layer answers this and GL_EXTENSIONS itself; other names are passed to the browser.
#define GL_VERSION 0x1F02
#define GL_EXTENSIONS 0x1F03
#define GL_NO_ERROR 0

// Shaders (OpenGL 2.0).
#define GL_FRAGMENT_SHADER 0x8B30
#define GL_VERTEX_SHADER 0x8B31
#define GL_COMPILE_STATUS 0x8B81
#define GL_LINK_STATUS 0x8B82
#define GL_INFO_LOG_LENGTH 0x8B84

// Framebuffer objects.
#define GL_FRAMEBUFFER_COMPLETE_EXT 0x8CD5
// The framebuffer values equal those of WebGL's own unsuffixed names, which lets the EXT entry
// points map directly onto the browser's functions.
#define GL_COLOR_ATTACHMENT0_EXT 0x8CE0
#define GL_COLOR_ATTACHMENT1_EXT 0x8CE1
#define GL_DEPTH_ATTACHMENT_EXT 0x8D00
#define GL_FRAMEBUFFER_EXT 0x8D40
#define GL_RENDERBUFFER_EXT 0x8D41

#ifdef __cplusplus
extern "C" {
#endif

// Our GL layer.
void glMatrixMode(GLenum mode);
void glLoadIdentity(void);
// Each such call multiplies on the right: after glTranslatef then glScalef, a vertex is scaled
// first and moved second.
void glTranslatef(GLfloat x, GLfloat y, GLfloat z);
void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z);
void glScalef(GLfloat x, GLfloat y, GLfloat z);
void glPushMatrix(void);
void glPopMatrix(void);
void glColor3f(GLfloat red, GLfloat green, GLfloat blue);
void glColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha);
void glBegin(GLenum mode);
void glEnd(void);
void glVertex2i(GLint x, GLint y);
void glVertex2f(GLfloat x, GLfloat y);
// Sets the coordinate for the vertices that follow, so it is called before the glVertex it belongs
// to.
void glTexCoord2f(GLfloat s, GLfloat t);
void glEnableClientState(GLenum array);
void glDisableClientState(GLenum array);
// By GL's rules a stride of 0 means tightly packed elements, and the memory must stay valid until
// glDrawArrays has read it.
void glVertexPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer);
void glTexCoordPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer);
void glDrawArrays(GLenum mode, GLint first, GLsizei count);
void glPolygonMode(GLenum face, GLenum mode);
void glLineWidth(GLfloat width);
void glEnable(GLenum capability);
void glDisable(GLenum capability);
// The layer's own copy of the size is kept at 1 or more, because outlines divide by it; the
// browser receives the size as given.
void glViewport(GLint x, GLint y, GLsizei width, GLsizei height);
void glCullFace(GLenum mode);
void glTexParameteri(GLenum target, GLenum name, GLint value);
// internal_format is ignored and GL_RGBA used instead. Null pixels only allocate storage, and
// three-byte formats get an alpha of 255.
void glTexImage2D(GLenum target, GLint level, GLint internal_format, GLsizei width, GLsizei height, GLint border,
                  GLenum format, GLenum type, const GLvoid* pixels);
void glReadBuffer(GLenum mode);
// Fills pixels for GL_RGBA or GL_RGB with GL_UNSIGNED_BYTE; GL_RGB rows are padded to the pack
// alignment, so the array must have room for that.
void glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, GLvoid* pixels);
void glClearDepth(GLclampd depth);
// Both alignments are also remembered, since uploads and read-backs that convert set 4 for a
// moment and then restore the caller's value.
void glPixelStorei(GLenum name, GLint value);
const GLubyte* glGetString(GLenum name);

// Straight to the browser.
void glBindTexture(GLenum target, GLuint texture);
void glBlendFunc(GLenum source, GLenum destination);
void glClear(GLbitfield mask);
void glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha);
void glCopyTexSubImage2D(GLenum target, GLint level, GLint x_offset, GLint y_offset, GLint x, GLint y, GLsizei width,
                         GLsizei height);
void glDeleteTextures(GLsizei count, const GLuint* textures);
// Also governs glClear: with GL_FALSE set, GL_DEPTH_BUFFER_BIT leaves the depth buffer unchanged.
void glDepthMask(GLboolean flag);
void glGenTextures(GLsizei count, GLuint* textures);
// Limits glClear as well as draws, but only while GL_SCISSOR_TEST is enabled.
void glScissor(GLint x, GLint y, GLsizei width, GLsizei height);
// Reading an error also resets it, so a second call does not report the same one.
GLenum glGetError(void);
void glFinish(void);

#ifdef __cplusplus
}
#endif
