/*
 * Fills the process-wide table of OpenGL function pointers by looking names up through the
 * platform layer, then decides whether the current context can run the shader side. Lookup goes by
 * position: a 1-based number picks the name, and the caller pairs it with the slot that receives
 * the address. Every refusal ends in the same GlslError with one fixed text. A rendering context
 * must be current beforehand, since the last step asks the driver for its version and extension
 * strings.
 */
#include "gl/gl_entry_points.h"

#include <cstdlib>
#include <cstring>

#include "gl/glsl_error.h"
#include "platform/platform.h"

GlEntryPoints gl_entry_points;

// Position is the contract: entry n sits at index n - 1, so glUseProgram, entry 12, is index 11.
// Inserting or reordering a name shifts the later pairings in fetch_gl_entry_points, and the cast
// in fetch() keeps the compiler from noticing. A list shorter than the declared count would still
// compile, padded with null names.
const char* const gl_entry_point_names[gl_entry_point_count] = {
    "glCreateShader", "glDeleteShader", "glAttachShader", "glDetachShader", "glCompileShader",
    "glGetShaderiv", "glGetShaderInfoLog", "glShaderSource", "glCreateProgram", "glDeleteProgram",
    "glLinkProgram", "glUseProgram", "glGetProgramiv", "glGetProgramInfoLog",
    "glGetUniformLocationARB", "glUniform1f", "glUniform2f", "glUniform3f", "glUniform4f",
    "glUniform1i", "glUniform2i", "glUniform3i", "glUniform4i", "glUniformMatrix4fv",
    "glGetAttribLocation", "glVertexAttrib1f", "glVertexAttrib2f", "glVertexAttrib3f",
    "glVertexAttrib4f", "glGenFramebuffersEXT", "glBindFramebufferEXT", "glDeleteFramebuffersEXT",
    "glGenRenderbuffersEXT", "glBindRenderbufferEXT", "glDeleteRenderbuffersEXT",
    "glFramebufferTexture2DEXT", "glFramebufferRenderbufferEXT", "glCheckFramebufferStatusEXT",
    "glRenderbufferStorageEXT", "glActiveTextureARB", "glDrawBuffers",
};

// fail() throws this pointer itself, not a copy of the text; a string literal lives for the whole
// run, so it outlasts the catch.
const char* const gl_hook_failure_text =
    "Failed to hook OpenGL 2.0 functions.\nIs OpenGL 2.0 available on this machine?\n";

namespace {

// The slot's own type is deduced, so the address is cast to exactly the signature the slot
// declares. The number is not checked: it must lie in 1 to 41 or the name table is read out of
// bounds.
template <class Function>
void fetch(Function& slot, int number) {
    slot = reinterpret_cast<Function>(platform::backend().get_proc_address(gl_entry_point_names[number - 1]));
}

[[noreturn]] void fail() { throw GlslError{gl_hook_failure_text}; }

// Leading "major.minor" of a version string; false when it does not start with digits.
bool parse_version(const char* text, int* major, int* minor) {
    char* end = nullptr;
    const long a = std::strtol(text, &end, 10);
    // strtol leaves end at text when it finds no digits. "2.1 Mesa" stops at the dot with a = 2
    // and goes on; "OpenGL ES 2.0" and a bare "3" are refused here.
    if (end == text || *end != '.') return false;
    const char* rest = end + 1;
    const long b = std::strtol(rest, &end, 10);
    // Nothing numeric after the dot, as in "2.", is refused too. The outputs are written only once
    // both parts have parsed.
    if (end == rest) return false;
    *major = static_cast<int>(a);
    *minor = static_cast<int>(b);
    return true;
}

bool has_token(const char* list, const char* token) {
    const size_t length = std::strlen(token);
    // The search resumes one character after each hit, so a longer name that contains the token
    // does not hide an exact match further along the list.
    for (const char* at = std::strstr(list, token); at; at = std::strstr(at + 1, token)) {
        // Testing at == list first keeps at[-1] from reading before the string. at[length] is at
        // worst the terminating NUL, because strstr has just matched that many characters.
        const bool starts = at == list || at[-1] == ' ';
        const bool ends = at[length] == ' ' || at[length] == '\0';
        if (starts && ends) return true;
    }
    return false;
}

}  // namespace

bool gl_context_capable(const char* version, const char* extensions) {
    // glGetString returns null on an error, and its results arrive here untested.
    if (!version || !extensions) return false;
    int major = 0, minor = 0;
    if (!parse_version(version, &major, &minor)) return false;
    // Only the major number decides: "1.5" fails, "2.0" and "4.6" pass. The minor number is parsed
    // merely to insist on a well-formed string.
    if (major < 2) return false;
    return has_token(extensions, "GL_EXT_framebuffer_object");
}

void fetch_gl_entry_points() {
    GlEntryPoints& e = gl_entry_points;
    fetch(e.create_shader, 1);
    // Checked on its own so that the other forty lookups are skipped; this is also why
    // create_shader does not appear in the array below.
    if (!e.create_shader) fail();
    // From here on results are stored untested and nulls are looked for in one pass afterwards, so
    // a throw there leaves the table filled with whatever was found.
    fetch(e.delete_shader, 2);
    fetch(e.attach_shader, 3);
    fetch(e.detach_shader, 4);
    fetch(e.compile_shader, 5);
    fetch(e.get_shader_iv, 6);
    fetch(e.get_shader_info_log, 7);
    fetch(e.shader_source, 8);
    fetch(e.create_program, 9);
    fetch(e.delete_program, 10);
    fetch(e.link_program, 11);
    fetch(e.use_program, 12);
    fetch(e.get_program_iv, 13);
    fetch(e.get_program_info_log, 14);
    fetch(e.get_uniform_location_arb, 15);
    fetch(e.uniform_1f, 16);
    fetch(e.uniform_2f, 17);
    fetch(e.uniform_3f, 18);
    fetch(e.uniform_4f, 19);
    fetch(e.uniform_1i, 20);
    fetch(e.uniform_2i, 21);
    fetch(e.uniform_3i, 22);
    fetch(e.uniform_4i, 23);
    fetch(e.uniform_matrix_4fv, 24);
    fetch(e.get_attrib_location, 25);
    fetch(e.vertex_attrib_1f, 26);
    fetch(e.vertex_attrib_2f, 27);
    fetch(e.vertex_attrib_3f, 28);
    fetch(e.vertex_attrib_4f, 29);
    fetch(e.gen_framebuffers_ext, 30);
    fetch(e.bind_framebuffer_ext, 31);
    fetch(e.delete_framebuffers_ext, 32);
    fetch(e.gen_renderbuffers_ext, 33);
    fetch(e.bind_renderbuffer_ext, 34);
    fetch(e.delete_renderbuffers_ext, 35);
    fetch(e.framebuffer_texture_2d_ext, 36);
    fetch(e.framebuffer_renderbuffer_ext, 37);
    fetch(e.check_framebuffer_status_ext, 38);
    fetch(e.renderbuffer_storage_ext, 39);
    fetch(e.active_texture_arb, 40);
    fetch(e.draw_buffers, 41);

    // Every entry the production calls, including the two info-log reads start-up uses to report
    // a shader that does not build. Uniform 3f/4f, 2i-4i, the matrix, attribute and draw-buffer
    // entries are fetched but never called.
    const void* const called[] = {
        reinterpret_cast<const void*>(e.delete_shader), reinterpret_cast<const void*>(e.attach_shader),
        reinterpret_cast<const void*>(e.detach_shader), reinterpret_cast<const void*>(e.compile_shader),
        reinterpret_cast<const void*>(e.get_shader_iv), reinterpret_cast<const void*>(e.get_shader_info_log),
        reinterpret_cast<const void*>(e.shader_source), reinterpret_cast<const void*>(e.create_program),
        reinterpret_cast<const void*>(e.delete_program), reinterpret_cast<const void*>(e.link_program),
        reinterpret_cast<const void*>(e.use_program), reinterpret_cast<const void*>(e.get_program_iv),
        reinterpret_cast<const void*>(e.get_program_info_log),
        reinterpret_cast<const void*>(e.get_uniform_location_arb),
        reinterpret_cast<const void*>(e.uniform_1f), reinterpret_cast<const void*>(e.uniform_2f),
        reinterpret_cast<const void*>(e.uniform_1i),
        reinterpret_cast<const void*>(e.gen_framebuffers_ext),
        reinterpret_cast<const void*>(e.bind_framebuffer_ext),
        reinterpret_cast<const void*>(e.delete_framebuffers_ext),
        reinterpret_cast<const void*>(e.gen_renderbuffers_ext),
        reinterpret_cast<const void*>(e.bind_renderbuffer_ext),
        reinterpret_cast<const void*>(e.delete_renderbuffers_ext),
        reinterpret_cast<const void*>(e.framebuffer_texture_2d_ext),
        reinterpret_cast<const void*>(e.framebuffer_renderbuffer_ext),
        reinterpret_cast<const void*>(e.check_framebuffer_status_ext),
        reinterpret_cast<const void*>(e.renderbuffer_storage_ext),
        reinterpret_cast<const void*>(e.active_texture_arb),
    };
    // An entry that is newly put to use must join the array above; otherwise a driver without it
    // passes start-up and the first call goes through a null pointer.
    for (const void* entry : called)
        if (!entry) fail();

    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // This query yields the single space-separated list has_token expects. A core-profile context
    // returns null for it and is therefore refused.
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!gl_context_capable(version, extensions)) fail();
}
