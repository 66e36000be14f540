/*
 * Builds small programs on a live GL context and checks the uniform setters, the sampler binding,
 * and the registry's lists and release. To see whether a setter reaches GL, count_uniform_calls
 * swaps three wrappers into the shared gl_entry_points table, and each wrapper counts the call
 * before forwarding it. Drawn results are read back from the window, with the quad arrays prepared
 * and the program in use before draw_quad runs.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include "gl/draw.h"
#include "gl/gl_entry_points.h"
#include "gl/gl_resources.h"
#include "gl_test_support.h"

namespace {

using ShaderProgramTest = GlTest;

// Calls made through the three wrappers since count_uniform_calls last reset it.
int uniform_calls = 0;
void (*real_uniform_1f)(GLint, GLfloat) = nullptr;
void (*real_uniform_2f)(GLint, GLfloat, GLfloat) = nullptr;
void (*real_uniform_1i)(GLint, GLint) = nullptr;
void counting_uniform_1f(GLint l, GLfloat x) { ++uniform_calls, real_uniform_1f(l, x); }
void counting_uniform_2f(GLint l, GLfloat x, GLfloat y) { ++uniform_calls, real_uniform_2f(l, x, y); }
void counting_uniform_1i(GLint l, GLint x) { ++uniform_calls, real_uniform_1i(l, x); }

// Needs the entry points loaded, and runs once per loaded table: a second call would store the
// wrappers as the real functions, and they would then call themselves without end.
void count_uniform_calls() {
    real_uniform_1f = gl_entry_points.uniform_1f;
    real_uniform_2f = gl_entry_points.uniform_2f;
    real_uniform_1i = gl_entry_points.uniform_1i;
    gl_entry_points.uniform_1f = counting_uniform_1f;
    gl_entry_points.uniform_2f = counting_uniform_2f;
    gl_entry_points.uniform_1i = counting_uniform_1i;
    uniform_calls = 0;
}

GLuint solid_texture(uint8_t r, uint8_t g, uint8_t b) {
    // Three bytes make the pixel; the fourth fills the row up to GL's default unpack alignment of
    // 4.
    const uint8_t bgr[4] = {b, g, r, 0};
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGR_EXT, GL_UNSIGNED_BYTE, bgr);
    return texture;
}

// GL reports the 2D binding of the active unit only, so this switches to the asked unit and then
// back, leaving the caller's active unit as it was.
GLint bound_texture_on(int unit) {
    GLint active = 0, bound = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    gl_entry_points.active_texture_arb(GL_TEXTURE0 + unit);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    gl_entry_points.active_texture_arb(static_cast<GLenum>(active));
    return bound;
}

GLint active_unit() {
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    // GL reports an enum, so GL_TEXTURE5 comes out as 5.
    return active - GL_TEXTURE0;
}

TEST_F(ShaderProgramTest, SettersDoNothingAtMinusOne) {
    ShaderProgram* program = resources.create_program(316, 900);
    const int tint = program->uniform_location("tint");
    const int level = program->uniform_location("level");
    ASSERT_NE(tint, -1);
    ASSERT_NE(level, -1);
    EXPECT_EQ(program->uniform_location("unused_value"), -1) << "declared but unused: optimised away";
    EXPECT_EQ(program->uniform_location("not_declared"), -1);

    count_uniform_calls();
    program->use();
    program->set_vec2(tint, 1, 0);
    program->set_float(level, 0);
    // One call for tint and one for level. This proves that the wrappers are in place, so the
    // unchanged count further down means something.
    EXPECT_EQ(uniform_calls, 2);
    program->set_float(-1, 1);
    program->set_vec2(-1, 0, 1);
    program->set_int(-1, 7);
    program->set_sampler(-1, 1, 3);
    program->set_float(program->uniform_location("unused_value"), 1);
    EXPECT_EQ(uniform_calls, 2) << "no GL call for location -1";

    prepare_quad_arrays();
    draw_quad();
    program->unuse();
    // The calls at -1 carried other values than the first two setters, so red shows that the first
    // ones are still in effect.
    EXPECT_EQ(read_window().at(5, 5), (Rgb{255, 0, 0}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ShaderProgramTest, SetSamplerBindsOnItsUnitAndLeavesItActive) {
    const GLuint red = solid_texture(255, 0, 0);
    const GLuint green = solid_texture(0, 255, 0);
    ShaderProgram* program = resources.create_program(316, 901);
    const int picture = program->uniform_location("picture");
    ASSERT_NE(picture, -1);
    program->use();

    // At -1: the previous texture stays bound on the unit and the active unit stays as it was.
    gl_entry_points.active_texture_arb(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, red);
    // With red on unit 2 and unit 5 active, either a bind or a unit switch made by the call at -1
    // would show.
    gl_entry_points.active_texture_arb(GL_TEXTURE5);
    program->set_sampler(-1, green, 2);
    EXPECT_EQ(bound_texture_on(2), static_cast<GLint>(red));
    EXPECT_EQ(active_unit(), 5);

    program->set_sampler(picture, green, 2);
    EXPECT_EQ(active_unit(), 2);
    EXPECT_EQ(bound_texture_on(2), static_cast<GLint>(green));
    prepare_quad_arrays();
    draw_quad();
    program->unuse();
    EXPECT_EQ(read_window().at(8, 4), (Rgb{0, 255, 0})) << "the sampler reads unit 2";
}

TEST_F(ShaderProgramTest, RegistryListsAreNewestFirstAndReleaseEverything) {
    ShaderProgram* first = resources.create_program(316, 900);
    ShaderProgram* second = resources.create_program(316, 901);
    ShaderProgram* third = resources.create_program(316, 900);
    EXPECT_EQ(resources.programs, third);
    EXPECT_EQ(third->prev, nullptr);
    EXPECT_EQ(third->next, second);
    EXPECT_EQ(second->prev, third);
    EXPECT_EQ(second->next, first);
    EXPECT_EQ(first->prev, second);
    EXPECT_EQ(first->next, nullptr);

    // The GL name is copied before the removal so that glIsProgram can be asked about it
    // afterwards.
    const GLuint second_name = second->program;
    resources.remove_program(second);  // the middle one
    // The removed entry's former neighbours must now point at each other.
    EXPECT_EQ(third->next, first);
    EXPECT_EQ(first->prev, third);
    resources.remove_program(third);  // the head
    // Removing the head moves the start of the list to the next entry, whose prev becomes null.
    EXPECT_EQ(resources.programs, first);
    EXPECT_EQ(first->prev, nullptr);

    RenderTarget* a = resources.create_render_target(4, 4, GL_RGBA8, GL_REPEAT, GL_NEAREST);
    RenderTarget* b = resources.create_render_target(4, 4, GL_RGBA8, GL_REPEAT, GL_NEAREST);
    EXPECT_EQ(resources.targets, b);
    EXPECT_EQ(b->next, a);
    EXPECT_EQ(a->prev, b);

    // These queries are not in GL 1.1, so they are looked up by name and cast to their signature.
    auto is_program = reinterpret_cast<GLboolean (*)(GLuint)>(platform::backend().get_proc_address("glIsProgram"));
    auto is_shader = reinterpret_cast<GLboolean (*)(GLuint)>(platform::backend().get_proc_address("glIsShader"));
    auto is_framebuffer =
        reinterpret_cast<GLboolean (*)(GLuint)>(platform::backend().get_proc_address("glIsFramebufferEXT"));
    EXPECT_FALSE(is_program(second_name));
    // The names are read while the objects exist, because the checks after the release can use
    // nothing but the names.
    const GLuint program_name = first->program, vertex = first->vertex_shader, fragment = first->fragment_shader;
    const GLuint texture = a->texture(), framebuffer = a->framebuffer;
    // The queries must answer true for live objects first, or their false answers after the
    // release would prove nothing.
    EXPECT_TRUE(is_program(program_name));
    EXPECT_TRUE(glIsTexture(texture));

    release_gl_resources();
    EXPECT_EQ(resources.programs, nullptr);
    EXPECT_EQ(resources.targets, nullptr);
    EXPECT_FALSE(is_program(program_name));
    EXPECT_FALSE(is_shader(vertex));
    EXPECT_FALSE(is_shader(fragment));
    EXPECT_FALSE(glIsTexture(texture));
    EXPECT_FALSE(is_framebuffer(framebuffer));
    release_gl_resources();  // empty lists: nothing to do
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
