// A linked GLSL program: one vertex and one fragment shader of its own. Owned by the `GlResources`
// registry, which builds and releases it; callers only make it current and feed it uniforms.
#pragma once

#include <GL/gl.h>

class ShaderProgram {
public:
    void use() const;    // glUseProgram(program)
    void unuse() const;  // back to the fixed-function pipeline
    // -1 when the program has no active uniform of that name (undeclared, optimised away, or the
    // program did not link).
    int uniform_location(const char* name) const;

    // The setters act on the current program (call `use` first) and do nothing at location -1.
    void set_float(int location, float value) const;
    void set_vec2(int location, float x, float y) const;
    void set_int(int location, int value) const;  // also booleans
    // Selects unit `unit`, binds `texture` to its 2D target and points the sampler at the unit,
    // leaving that unit active. At -1 nothing happens: the unit and its binding stay as they were.
    void set_sampler(int location, GLuint texture, int unit) const;

    // Registry links, newest first.
    ShaderProgram* prev = nullptr;
    ShaderProgram* next = nullptr;
    GLuint vertex_shader = 0;
    GLuint fragment_shader = 0;
    GLuint program = 0;
    // Read back after building; the registry reports a program that did not build.
    GLint vertex_compiled = 0;
    GLint fragment_compiled = 0;
    GLint vertex_log_length = 0;
    GLint fragment_log_length = 0;
    GLint linked = 0;

    // Compiles both texts (NUL-terminated) and links them.
    void build(const char* vertex_text, const char* fragment_text);
    // Detaches and deletes both shaders, then the program. Needs the context current.
    void release();
};
