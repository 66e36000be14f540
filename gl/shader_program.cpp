/*
 * Builds a GLSL program from two source texts and feeds uniforms to it, reaching the driver
 * through the `gl_entry_points` table, which has to be loaded first. A failed compile or link does
 * not stop the build; the results are only stored in the object for its owner to inspect. Uniform
 * locations are looked up once after linking and then passed back to the setters while the program
 * is current.
 */
#include "gl/shader_program.h"

#include "gl/gl_entry_points.h"

namespace {

// Returns the shader name even when compilation fails, so the caller always has something to
// attach and later delete. The null length array makes GL read the text up to its NUL.
GLuint compile(GLenum type, const char* text, GLint* compiled, GLint* log_length) {
    const GlEntryPoints& e = gl_entry_points;
    const GLuint shader = e.create_shader(type);
    e.shader_source(shader, 1, &text, nullptr);
    e.compile_shader(shader);
    e.get_shader_iv(shader, GL_COMPILE_STATUS, compiled);
    e.get_shader_iv(shader, GL_INFO_LOG_LENGTH, log_length);
    return shader;
}

}  // namespace

void ShaderProgram::build(const char* vertex_text, const char* fragment_text) {
    const GlEntryPoints& e = gl_entry_points;
    vertex_shader = compile(GL_VERTEX_SHADER, vertex_text, &vertex_compiled, &vertex_log_length);
    fragment_shader = compile(GL_FRAGMENT_SHADER, fragment_text, &fragment_compiled, &fragment_log_length);
    program = e.create_program();
    e.attach_shader(program, vertex_shader);
    e.attach_shader(program, fragment_shader);
    // Linking a shader that did not compile fails too, so `linked` alone already tells whether the
    // program is usable.
    e.link_program(program);
    e.get_program_iv(program, GL_LINK_STATUS, &linked);
}

void ShaderProgram::release() {
    const GlEntryPoints& e = gl_entry_points;
    // A shader that is still attached is only marked for deletion; detaching first lets the
    // deletes below take effect at once.
    e.detach_shader(program, vertex_shader);
    e.detach_shader(program, fragment_shader);
    e.delete_shader(vertex_shader);
    e.delete_shader(fragment_shader);
    e.delete_program(program);
}

void ShaderProgram::use() const { gl_entry_points.use_program(program); }

void ShaderProgram::unuse() const { gl_entry_points.use_program(0); }

int ShaderProgram::uniform_location(const char* name) const {
    return gl_entry_points.get_uniform_location_arb(program, name);
}

void ShaderProgram::set_float(int location, float value) const {
    if (location != -1) gl_entry_points.uniform_1f(location, value);
}

void ShaderProgram::set_vec2(int location, float x, float y) const {
    if (location != -1) gl_entry_points.uniform_2f(location, x, y);
}

void ShaderProgram::set_int(int location, int value) const {
    if (location != -1) gl_entry_points.uniform_1i(location, value);
}

void ShaderProgram::set_sampler(int location, GLuint texture, int unit) const {
    if (location == -1) return;
    // Unit 1 selects GL_TEXTURE0 + 1 here, but the sampler uniform below takes the plain index 1,
    // not the enum.
    gl_entry_points.active_texture_arb(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, texture);
    gl_entry_points.uniform_1i(location, unit);
}
