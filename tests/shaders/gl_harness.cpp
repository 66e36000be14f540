/*
 * Draws a shader program into an off-screen texture and hands the pixels back as bytes.
 * ensure_context must succeed first: it creates the hidden window and the context, and fills the
 * framebuffer function pointers that the target functions call through. build_program then
 * supplies a program, and render makes a target, sets the uniforms, draws, reads back and releases
 * the target. The window, context and pointers are shared by the whole process, while the program
 * stays with the caller.
 */
#include "gl_harness.h"

#include <SDL.h>

#include <cstring>

namespace gl_harness {

namespace {

SDL_Window* window = nullptr;
SDL_GLContext context = nullptr;

// The framebuffer-object entry points are not exported by libGL: fetched at run time.
PFNGLGENFRAMEBUFFERSEXTPROC glGenFramebuffersEXT = nullptr;
PFNGLBINDFRAMEBUFFEREXTPROC glBindFramebufferEXT = nullptr;
PFNGLFRAMEBUFFERTEXTURE2DEXTPROC glFramebufferTexture2DEXT = nullptr;
PFNGLDELETEFRAMEBUFFERSEXTPROC glDeleteFramebuffersEXT = nullptr;

// Stores the pointer through the reference and reports whether it was found, so the || chain in
// ensure_context stops at the first missing entry point.
template <typename Function>
bool fetch(Function& function, const char* name) {
    function = reinterpret_cast<Function>(SDL_GL_GetProcAddress(name));
    return function != nullptr;
}

// Returns 0 on failure and appends to the log instead of replacing it, so messages from both
// shader stages can collect in one string.
GLuint compile(GLenum kind, const char* text, std::string* log) {
    GLuint shader = glCreateShader(kind);
    // The null length array makes GL read up to the terminating zero, so text must be a
    // zero-terminated string.
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char buffer[4096] = {};
        glGetShaderInfoLog(shader, sizeof buffer, nullptr, buffer);
        if (log) *log += buffer;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

bool ensure_context(std::string* error) {
    // An existing context is reused, which lets each test call this in its set-up.
    if (context) return true;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        if (error) *error = SDL_GetError();
        return false;
    }
    // SDL reads these attributes when it creates the window and context, so they must be set
    // before both. The compatibility profile is needed because draw_quad uses glBegin and glEnd.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    // The window's size does not limit the tests, as drawing goes to framebuffer objects with
    // sizes of their own.
    window = SDL_CreateWindow("shaders test", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) {
        if (error) *error = SDL_GetError();
        return false;
    }
    context = SDL_GL_CreateContext(window);
    if (!context) {
        if (error) *error = SDL_GetError();
        return false;
    }
    // GL calls need a current context, so this comes before the extension query and the state
    // changes.
    SDL_GL_MakeCurrent(window, context);
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!extensions || !std::strstr(extensions, "GL_EXT_framebuffer_object") ||
        !fetch(glGenFramebuffersEXT, "glGenFramebuffersEXT") || !fetch(glBindFramebufferEXT, "glBindFramebufferEXT") ||
        !fetch(glFramebufferTexture2DEXT, "glFramebufferTexture2DEXT") ||
        !fetch(glDeleteFramebuffersEXT, "glDeleteFramebuffersEXT")) {
        if (error) *error = "no GL_EXT_framebuffer_object";
        return false;
    }
    // Depth testing or culling could drop the quad, and blending would mix the shader's output
    // with the clear colour. Nothing here turns them on again, so setting them once is enough.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    return true;
}

GLuint build_program(const char* vertex_text, const char* fragment_text, std::string* log) {
    // Both stages are compiled before either result is checked, so one run reports the errors of
    // both.
    GLuint vertex = compile(GL_VERTEX_SHADER, vertex_text, log);
    GLuint fragment = compile(GL_FRAGMENT_SHADER, fragment_text, log);
    if (!vertex || !fragment) return 0;
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // An attached shader is only marked for deletion here; GL frees it when the program is
    // deleted.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char buffer[4096] = {};
        glGetProgramInfoLog(program, sizeof buffer, nullptr, buffer);
        if (log) *log += buffer;
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

void set_uniforms(GLuint program, const std::vector<Uniform>& uniforms) {
    for (const Uniform& u : uniforms) {
        GLint location = glGetUniformLocation(program, u.name);
        // GL returns -1 for names the linked program does not use. Skipping them lets a caller
        // pass one list to many programs.
        if (location == -1) continue;
        // The glUniform calls act on the current program, so program must already be in use.
        switch (u.kind) {
            case Uniform::float1: glUniform1f(location, u.x); break;
            case Uniform::int1: glUniform1i(location, u.i); break;
            case Uniform::float2: glUniform2f(location, u.x, u.y); break;
        }
    }
}

// Needs width * height * 4 bytes in rgba. The texture is left bound on return, and the caller must
// delete it.
GLuint make_texture(int width, int height, const std::vector<uint8_t>& rgba) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // Only level 0 is uploaded, and the default minifying filter expects mipmaps, so without this
    // the texture would be incomplete. GL_NEAREST also returns texels unblended.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    return texture;
}

Target make_target(int width, int height) {
    Target target;
    target.width = width;
    target.height = height;
    // Keep whatever texture the caller bound on the active unit.
    GLint bound = 0;
    // make_texture changes the binding, and a shader drawn later may sample the texture the caller
    // had bound.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    target.texture = make_texture(width, height, std::vector<uint8_t>(size_t(width) * height * 4, 0));
    glBindTexture(GL_TEXTURE_2D, GLuint(bound));
    glGenFramebuffersEXT(1, &target.framebuffer);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, target.framebuffer);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, target.texture, 0);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    return target;
}

void release_target(Target& target) {
    glDeleteFramebuffersEXT(1, &target.framebuffer);
    glDeleteTextures(1, &target.texture);
    target = Target{};
}

void draw_quad(const Target& target, int viewport_width, int viewport_height) {
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, target.framebuffer);
    glViewport(0, 0, viewport_width, viewport_height);
    glClearColor(0.5f, 0.25f, 0.75f, 0.5f);  // never a shader result: shows pixels the quad missed
    glClear(GL_COLOR_BUFFER_BIT);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f); glVertex2f(-1.0f, -1.0f);
    glTexCoord2f(1.0f, 0.0f); glVertex2f(1.0f, -1.0f);
    glTexCoord2f(1.0f, 1.0f); glVertex2f(1.0f, 1.0f);
    glTexCoord2f(0.0f, 1.0f); glVertex2f(-1.0f, 1.0f);
    glEnd();
}

// Rows come bottom first and without padding, so pixel (x, y) starts at (y * width + x) * 4: for
// width 32, pixel (3, 2) starts at byte 268.
std::vector<uint8_t> read_pixels(const Target& target) {
    std::vector<uint8_t> pixels(size_t(target.width) * target.height * 4);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, target.framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, target.width, target.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    return pixels;
}

std::vector<uint8_t> render(GLuint program, const std::vector<Uniform>& uniforms, int width, int height,
                            int viewport_width, int viewport_height) {
    Target target = make_target(width, height);
    // Must come before set_uniforms and draw_quad, which both work on the current program. The
    // program is only unbound afterwards, so the caller can use it again and has to delete it.
    glUseProgram(program);
    set_uniforms(program, uniforms);
    draw_quad(target, viewport_width, viewport_height);
    glUseProgram(0);
    std::vector<uint8_t> pixels = read_pixels(target);
    release_target(target);
    return pixels;
}

}  // namespace gl_harness
