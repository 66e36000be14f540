// The registry that owns every shader program and render target of the production, in two
// intrusive lists (newest first). Programs and targets are added during start-up only and released
// together, while the rendering context is still current, by `release_gl_resources`.
#pragma once

#include <GL/gl.h>

#include "gl/render_target.h"
#include "gl/shader_program.h"

// Returns the NUL-terminated text of a "SHADER" resource, null for an unknown id.
using ShaderSourceLookup = const char* (*)(int resource_id);

class GlResources {
public:
    GlResources();
    // Runs at process exit, after the context is gone (which took every GL object with it): frees
    // whatever is still listed without calling GL.
    ~GlResources();
    GlResources(const GlResources&) = delete;
    GlResources& operator=(const GlResources&) = delete;

    // Fetches the GL entry points (see gl_entry_points.h); throws `GlslError` on failure.
    void load_gl_entry_points();

    // A newly allocated NUL-terminated copy of the shader text with that id; the caller delete[]s
    // it. Null for an unknown id.
    char* load_shader_source(int resource_id) const;

    // Builds a program from two shader texts, links it in at the head of the list and returns it.
    // A missing text, a shader that does not compile or a program that does not link throws
    // `GlslError` with the driver's info log in the text (the program stays listed, so releasing
    // the registry cleans it up). The text names the program ("bg_tunnel_program") when given a
    // name, else the text ids.
    ShaderProgram* create_program(int vertex_id, int fragment_id, const char* name = nullptr);
    // A target with a GL_DEPTH_COMPONENT depth buffer, linked in at the head of the list.
    RenderTarget* create_render_target(int width, int height, GLint internal_format, GLint wrap, GLint filter);

    // Links in a program built elsewhere (a creator's shader), so that release_all releases it too.
    void add_program(ShaderProgram* program);
    // Unlink (fixing the neighbours or the head) and release. Need the context current.
    void remove_program(ShaderProgram* program);
    void remove_target(RenderTarget* target);
    // Removes every program, then every target.
    void release_all();

    ShaderProgram* programs = nullptr;
    RenderTarget* targets = nullptr;
    // Where shader texts come from: the built-in texts unless a test installs its own.
    ShaderSourceLookup source_lookup;
};

extern GlResources resources;

// Releases every program and target of `resources`; the app calls it while the rendering context
// is still current, before the window teardown releases the context.
void release_gl_resources();

// The built-in shader text lookup (the texts embedded from shaders/), null for unknown ids.
const char* builtin_shader_source(int resource_id);
