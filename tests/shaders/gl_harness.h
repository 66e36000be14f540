// A small GL 2.0 test bench of our own: one hidden SDL window and context for the process, program
// building, RGBA8 textures, render targets with a framebuffer object, a full-screen quad and
// read-back. Runs on llvmpipe with SDL_VIDEODRIVER=offscreen.
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <string>
#include <vector>

namespace gl_harness {

// Creates the context on first use; false (with the reason in *error) when none can be made.
bool ensure_context(std::string* error);

// Links pass_through.vert with the given fragment text; 0 and the info log in *log on failure.
GLuint build_program(const char* vertex_text, const char* fragment_text, std::string* log);

struct Uniform {
    enum Kind { float1, int1, float2 } kind;
    const char* name;
    float x = 0.0f, y = 0.0f;
    int i = 0;
};
inline Uniform uniform_float(const char* name, float x) { return {Uniform::float1, name, x, 0.0f, 0}; }
inline Uniform uniform_int(const char* name, int i) { return {Uniform::int1, name, 0.0f, 0.0f, i}; }
inline Uniform uniform_vec2(const char* name, float x, float y) { return {Uniform::float2, name, x, y, 0}; }

// Sets each uniform on the current program; a name the program does not have is skipped.
void set_uniforms(GLuint program, const std::vector<Uniform>& uniforms);

// An RGBA8 texture from 8-bit RGBA rows (bottom row first), GL_NEAREST, GL_REPEAT.
GLuint make_texture(int width, int height, const std::vector<uint8_t>& rgba);

// An RGBA8 colour target, as the production's render targets are made.
struct Target {
    GLuint framebuffer = 0;
    GLuint texture = 0;
    int width = 0, height = 0;
};
Target make_target(int width, int height);
void release_target(Target& target);

// Binds the target and draws the full-screen quad (clip-space -1..1, tc 0..1) over a viewport of
// viewport_width x viewport_height: a viewport larger than the target gives the target only the
// part of the quad near tc (0, 0), as the production's smaller targets receive it.
void draw_quad(const Target& target, int viewport_width, int viewport_height);

// The target's pixels as RGBA8, bottom row first.
std::vector<uint8_t> read_pixels(const Target& target);

// Renders `program` into a new width x height target with the given viewport and returns its pixels.
std::vector<uint8_t> render(GLuint program, const std::vector<Uniform>& uniforms, int width, int height,
                            int viewport_width, int viewport_height);

}  // namespace gl_harness
