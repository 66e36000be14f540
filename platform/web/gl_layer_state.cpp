// The calls WebGL 1 has but takes other arguments for (texture formats and wrap modes, read-back
// formats, the depth clear value), the switches the layer must follow, and the entry points the
// production fetches by name.
#include "platform/web/gl_layer_state.h"

#include <emscripten/html5.h>

#include <cstring>
#include <vector>

#include "platform/web/gl_layer_names.h"
#include "platform/web/webgl_calls.h"

namespace {

GlLayerState state;
std::vector<unsigned char> converted;  // texture upload and read-back staging, sized at first use

size_t row_bytes(GLsizei width, int pixel_bytes, GLint alignment) {
    const size_t raw = static_cast<size_t>(width) * static_cast<size_t>(pixel_bytes);
    const size_t a = alignment > 0 ? static_cast<size_t>(alignment) : 1;
    return (raw + a - 1) / a * a;
}

// Linking binds the fixed-function inputs to the indices the layer's client arrays feed.
void link_program(GLuint program) {
    emscripten_glBindAttribLocation(program, gl_layer_position_index, gl_layer_position_attribute);
    emscripten_glBindAttribLocation(program, gl_layer_tex_coord_index, gl_layer_tex_coord_attribute);
    emscripten_glLinkProgram(program);
}

void use_program(GLuint program) {
    state.program = program;
    emscripten_glUseProgram(program);
}

void active_texture(GLenum unit) {
    state.active_unit = unit - GL_TEXTURE0;
    emscripten_glActiveTexture(unit);
}

// WebGL 1 keeps only 16-bit depth renderbuffers.
void renderbuffer_storage(GLenum target, GLenum format, GLsizei width, GLsizei height) {
    emscripten_glRenderbufferStorage(target, format == GL_DEPTH_COMPONENT ? GL_DEPTH_COMPONENT16 : format, width,
                                     height);
}

// Several colour outputs only with the browser's draw-buffers extension (see gl_layer_proc_address).
void draw_buffers(GLsizei count, const GLenum* buffers) { emscripten_glDrawBuffers(count, buffers); }

struct NamedEntry {
    const char* name;
    void* address;
};

#define ENTRY(name, function) {name, reinterpret_cast<void*>(&function)}
const NamedEntry entries[] = {
    ENTRY("glCreateShader", emscripten_glCreateShader),
    ENTRY("glDeleteShader", emscripten_glDeleteShader),
    ENTRY("glAttachShader", emscripten_glAttachShader),
    ENTRY("glDetachShader", emscripten_glDetachShader),
    ENTRY("glCompileShader", emscripten_glCompileShader),
    ENTRY("glGetShaderiv", emscripten_glGetShaderiv),
    ENTRY("glGetShaderInfoLog", emscripten_glGetShaderInfoLog),
    ENTRY("glShaderSource", emscripten_glShaderSource),
    ENTRY("glCreateProgram", emscripten_glCreateProgram),
    ENTRY("glDeleteProgram", emscripten_glDeleteProgram),
    ENTRY("glLinkProgram", link_program),
    ENTRY("glUseProgram", use_program),
    ENTRY("glGetProgramiv", emscripten_glGetProgramiv),
    ENTRY("glGetProgramInfoLog", emscripten_glGetProgramInfoLog),
    ENTRY("glGetUniformLocationARB", emscripten_glGetUniformLocation),
    ENTRY("glUniform1f", emscripten_glUniform1f),
    ENTRY("glUniform2f", emscripten_glUniform2f),
    ENTRY("glUniform3f", emscripten_glUniform3f),
    ENTRY("glUniform4f", emscripten_glUniform4f),
    ENTRY("glUniform1i", emscripten_glUniform1i),
    ENTRY("glUniform2i", emscripten_glUniform2i),
    ENTRY("glUniform3i", emscripten_glUniform3i),
    ENTRY("glUniform4i", emscripten_glUniform4i),
    ENTRY("glUniformMatrix4fv", emscripten_glUniformMatrix4fv),
    ENTRY("glGetAttribLocation", emscripten_glGetAttribLocation),
    ENTRY("glVertexAttrib1f", emscripten_glVertexAttrib1f),
    ENTRY("glVertexAttrib2f", emscripten_glVertexAttrib2f),
    ENTRY("glVertexAttrib3f", emscripten_glVertexAttrib3f),
    ENTRY("glVertexAttrib4f", emscripten_glVertexAttrib4f),
    ENTRY("glGenFramebuffersEXT", emscripten_glGenFramebuffers),
    ENTRY("glBindFramebufferEXT", emscripten_glBindFramebuffer),
    ENTRY("glDeleteFramebuffersEXT", emscripten_glDeleteFramebuffers),
    ENTRY("glGenRenderbuffersEXT", emscripten_glGenRenderbuffers),
    ENTRY("glBindRenderbufferEXT", emscripten_glBindRenderbuffer),
    ENTRY("glDeleteRenderbuffersEXT", emscripten_glDeleteRenderbuffers),
    ENTRY("glFramebufferTexture2DEXT", emscripten_glFramebufferTexture2D),
    ENTRY("glFramebufferRenderbufferEXT", emscripten_glFramebufferRenderbuffer),
    ENTRY("glCheckFramebufferStatusEXT", emscripten_glCheckFramebufferStatus),
    ENTRY("glRenderbufferStorageEXT", renderbuffer_storage),
    ENTRY("glActiveTextureARB", active_texture),
    ENTRY("glDrawBuffers", draw_buffers),
};
#undef ENTRY

}  // namespace

const GlLayerState& gl_layer_state() { return state; }

void* gl_layer_proc_address(const char* name) {
    // Without the extension the production finds no glDrawBuffers and keeps to one output.
    if (std::strcmp(name, "glDrawBuffers") == 0 &&
        !emscripten_webgl_enable_extension(emscripten_webgl_get_current_context(), "WEBGL_draw_buffers"))
        return nullptr;
    for (const NamedEntry& e : entries)
        if (std::strcmp(e.name, name) == 0) return e.address;
    return nullptr;
}

extern "C" {

void glEnable(GLenum capability) {
    if (gl_layer_texture_2d_capability(capability, true)) return;
    if (capability == GL_CULL_FACE) state.cull_face = true;
    emscripten_glEnable(capability);
}

void glDisable(GLenum capability) {
    if (gl_layer_texture_2d_capability(capability, false)) return;
    if (capability == GL_CULL_FACE) state.cull_face = false;
    emscripten_glDisable(capability);
}

void glCullFace(GLenum mode) {
    state.cull_mode = mode;
    emscripten_glCullFace(mode);
}

void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    state.viewport = {x, y, width > 0 ? width : 1, height > 0 ? height : 1};
    emscripten_glViewport(x, y, width, height);
}

void glPixelStorei(GLenum name, GLint value) {
    if (name == GL_UNPACK_ALIGNMENT) state.unpack_alignment = value;
    if (name == GL_PACK_ALIGNMENT) state.pack_alignment = value;
    emscripten_glPixelStorei(name, value);
}

// Every texture of the production is either clamped (the atlas) or a render target whose repeat
// the converted shaders apply themselves (WebGL 1 cannot repeat textures whose sides are not
// powers of two): all are clamped to the edge here. Mipmaps are never sampled (nearest filter).
void glTexParameteri(GLenum target, GLenum name, GLint value) {
    if (name == GL_GENERATE_MIPMAP) return;
    if ((name == GL_TEXTURE_WRAP_S || name == GL_TEXTURE_WRAP_T) && (value == GL_CLAMP || value == GL_REPEAT))
        value = GL_CLAMP_TO_EDGE;
    emscripten_glTexParameteri(target, name, value);
}

// WebGL 1 takes RGBA as both the internal format and the data's order: blue-first data is
// reordered here, rows padded as the unpack alignment says.
void glTexImage2D(GLenum target, GLint level, GLint, GLsizei width, GLsizei height, GLint border, GLenum format,
                  GLenum type, const GLvoid* pixels) {
    if (!pixels || (format != GL_BGR_EXT && format != GL_BGRA && format != GL_RGB)) {
        emscripten_glTexImage2D(target, level, GL_RGBA, width, height, border, GL_RGBA, type, pixels);
        return;
    }
    const int in_bytes = format == GL_BGRA ? 4 : 3;
    const bool blue_first = format != GL_RGB;
    const size_t in_row = row_bytes(width, in_bytes, state.unpack_alignment);
    const size_t out_row = static_cast<size_t>(width) * 4;
    converted.resize(out_row * static_cast<size_t>(height));
    const unsigned char* in = static_cast<const unsigned char*>(pixels);
    for (GLsizei y = 0; y < height; ++y)
        for (GLsizei x = 0; x < width; ++x) {
            const unsigned char* p = in + in_row * static_cast<size_t>(y) + static_cast<size_t>(x) * in_bytes;
            unsigned char* q = converted.data() + out_row * static_cast<size_t>(y) + static_cast<size_t>(x) * 4;
            q[0] = blue_first ? p[2] : p[0];
            q[1] = p[1];
            q[2] = blue_first ? p[0] : p[2];
            q[3] = in_bytes == 4 ? p[3] : 255;
        }
    emscripten_glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    emscripten_glTexImage2D(target, level, GL_RGBA, width, height, border, GL_RGBA, GL_UNSIGNED_BYTE,
                            converted.data());
    emscripten_glPixelStorei(GL_UNPACK_ALIGNMENT, state.unpack_alignment);
}

// WebGL draws into one back buffer: the read is from it whatever is asked.
void glReadBuffer(GLenum) {}

// WebGL 1 reads RGBA bytes only: other layouts are packed from that.
void glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, GLvoid* pixels) {
    if (format == GL_RGBA && type == GL_UNSIGNED_BYTE) {
        emscripten_glReadPixels(x, y, width, height, format, type, pixels);
        return;
    }
    if (format != GL_RGB || type != GL_UNSIGNED_BYTE) return;
    const size_t in_row = static_cast<size_t>(width) * 4;
    converted.resize(in_row * static_cast<size_t>(height));
    emscripten_glPixelStorei(GL_PACK_ALIGNMENT, 4);
    emscripten_glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, converted.data());
    emscripten_glPixelStorei(GL_PACK_ALIGNMENT, state.pack_alignment);
    const size_t out_row = row_bytes(width, 3, state.pack_alignment);
    unsigned char* out = static_cast<unsigned char*>(pixels);
    for (GLsizei row = 0; row < height; ++row)
        for (GLsizei col = 0; col < width; ++col)
            std::memcpy(out + out_row * static_cast<size_t>(row) + static_cast<size_t>(col) * 3,
                        converted.data() + in_row * static_cast<size_t>(row) + static_cast<size_t>(col) * 4, 3);
}

void glClearDepth(GLclampd depth) { emscripten_glClearDepthf(static_cast<GLclampf>(depth)); }

// The layer offers what the production asks of OpenGL 2.0 with framebuffer objects.
const GLubyte* glGetString(GLenum name) {
    static const char version[] = "2.0 (Driftwane GL layer over WebGL 1)";
    static const char extensions[] = "GL_EXT_framebuffer_object";
    if (name == GL_VERSION) return reinterpret_cast<const GLubyte*>(version);
    if (name == GL_EXTENSIONS) return reinterpret_cast<const GLubyte*>(extensions);
    return emscripten_glGetString(name);
}

}  // extern "C"
