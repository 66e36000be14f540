// Loaded into the native program (LD_PRELOAD) by the browser test: the display pass's grain, a hash
// of a sine per pixel, is drawn as its mean 0.5, so that a still shows everything but the grain.
// Two rasterizers' last-bit differences turn that hash into unrelated noise; without it the stills
// of both can be compared pixel by pixel. The page does the same replacement in its own GL calls.
#include <dlfcn.h>

#include <cstring>
#include <string>

#include <GL/gl.h>

namespace {

constexpr const char* grain = "fract(sin(v.x * 12.9898 + v.y * 78.233) * 43758.5453)";

using ShaderSource = void (*)(GLuint, GLsizei, const char* const*, const GLint*);
ShaderSource real_shader_source = nullptr;

void grain_free_shader_source(GLuint shader, GLsizei count, const char* const* strings, const GLint* lengths) {
    std::string text;
    for (GLsizei i = 0; i < count; ++i)
        text.append(strings[i], lengths && lengths[i] >= 0 ? static_cast<size_t>(lengths[i]) : std::strlen(strings[i]));
    for (size_t at = text.find(grain); at != std::string::npos; at = text.find(grain, at))
        text.replace(at, std::strlen(grain), "0.5");
    const char* joined = text.c_str();
    real_shader_source(shader, 1, &joined, nullptr);
}

}  // namespace

extern "C" void* SDL_GL_GetProcAddress(const char* name) {
    static auto real = reinterpret_cast<void* (*)(const char*)>(dlsym(RTLD_NEXT, "SDL_GL_GetProcAddress"));
    void* entry = real(name);
    if (entry && std::strcmp(name, "glShaderSource") == 0) {
        real_shader_source = reinterpret_cast<ShaderSource>(entry);
        return reinterpret_cast<void*>(&grain_free_shader_source);
    }
    return entry;
}
