/*
 * Builds, lists and frees the GL programs and render targets, and turns a failed shader build into
 * a `GlslError`. Creation puts each object at the head of an intrusive list, and removal unlinks
 * it, releases its GL names and then deletes it. Everything but the destructor's path expects a
 * current context, and the entry points must be fetched before anything is created. Error texts
 * are written to one static buffer, so a later failure overwrites an earlier one.
 */
#include "gl/gl_resources.h"

#include <cstdio>
#include <cstring>

#include "gl/gl_entry_points.h"
#include "gl/glsl_error.h"
#include "gl/programs.h"
#include "gl/targets.h"
#include "platform/platform.h"

#if DRIFTWANE_HAVE_SHADERS
#include "shaders/shader_sources.h"
#endif

GlResources resources;

namespace {

// Holds the text of the last build failure until start-up has shown it.
char build_failure_text[4096];

// The links live in the node itself, so a node can be in one list once; adding it again would
// overwrite its links and break the chain.
template <class Node>
void push_front(Node*& head, Node* node) {
    node->prev = nullptr;
    node->next = head;
    if (head) head->prev = node;
    head = node;
}

template <class Node>
void unlink(Node*& head, Node* node) {
    // A node without a predecessor is taken to be the head, so the node must really be in this
    // list.
    if (node->prev)
        node->prev->next = node->next;
    else
        head = node->next;
    if (node->next) node->next->prev = node->prev;
    node->prev = node->next = nullptr;
}

template <class Node>
void forget_all(Node*& head) {
    while (head) {
        Node* node = head;
        // The head moves on before the delete, because the link is gone with the node.
        head = node->next;
        delete node;
    }
}

// `GlslError` carries only a pointer, so the text must be in static storage to survive the
// unwinding.
[[noreturn]] void fail_with_log(const char* what, GLuint object, GLint log_length, bool is_program) {
    int used = std::snprintf(build_failure_text, sizeof build_failure_text, "%s\n", what);
    if (used < 0) used = 0;
    // The callers' headline has at most 127 characters, so with the newline `used` is at most 128
    // and at least 3968 bytes remain for the log, which GL cuts to fit and terminates.
    const GLsizei room = static_cast<GLsizei>(sizeof build_failure_text) - used;
    if (log_length > 0 && room > 1) {
        if (is_program)
            gl_entry_points.get_program_info_log(object, room, nullptr, build_failure_text + used);
        else
            gl_entry_points.get_shader_info_log(object, room, nullptr, build_failure_text + used);
    }
    throw GlslError{build_failure_text};
}

}  // namespace

const char* builtin_shader_source(int resource_id) {
#if DRIFTWANE_HAVE_SHADERS
    return shader_source_text(resource_id);
#else
    (void)resource_id;
    return nullptr;
#endif
}

GlResources::GlResources() : source_lookup(builtin_shader_source) {}

GlResources::~GlResources() {
    forget_all(programs);
    forget_all(targets);
}

void GlResources::load_gl_entry_points() { fetch_gl_entry_points(); }

char* GlResources::load_shader_source(int resource_id) const {
    // A build that stores the texts as program resources (Windows) reads them there: they carry no
    // terminating NUL, their size is their length.
    uint32_t size = 0;
    const char* text = nullptr;
    // The platform is asked only while the built-in lookup is in place, so an installed lookup
    // decides alone.
    if (source_lookup == builtin_shader_source)
        text = static_cast<const char*>(platform::load_resource("SHADER", resource_id, &size));
    if (!text) {
        text = source_lookup ? source_lookup(resource_id) : nullptr;
        if (!text) return nullptr;
        size = static_cast<uint32_t>(std::strlen(text));
    }
    char* copy = new char[size + 1];
    std::memcpy(copy, text, size);
    copy[size] = '\0';
    return copy;
}

void GlResources::add_program(ShaderProgram* program) { push_front(programs, program); }

ShaderProgram* GlResources::create_program(int vertex_id, int fragment_id, const char* name) {
    char* vertex_text = load_shader_source(vertex_id);
    char* fragment_text = load_shader_source(fragment_id);
    // One text may have loaded while the other is missing; `delete[]` accepts the null one. If
    // both are missing, the vertex id is reported.
    if (!vertex_text || !fragment_text) {
        std::snprintf(build_failure_text, sizeof build_failure_text, "Shader text %d is missing.\n",
                      vertex_text ? fragment_id : vertex_id);
        delete[] vertex_text;
        delete[] fragment_text;
        throw GlslError{build_failure_text};
    }

    ShaderProgram* program = new ShaderProgram();
    program->build(vertex_text, fragment_text);
    push_front(programs, program);
    // Freed before the checks below, since each of them may leave by throwing.
    delete[] vertex_text;
    delete[] fragment_text;

    char what[128];
    // Compile results come before the link result: a shader that did not compile also makes the
    // link fail, and its own log names the cause.
    if (!program->vertex_compiled) {
        if (name) std::snprintf(what, sizeof what, "The vertex shader of %s did not compile:", name);
        else std::snprintf(what, sizeof what, "Vertex shader %d did not compile:", vertex_id);
        fail_with_log(what, program->vertex_shader, program->vertex_log_length, false);
    }
    if (!program->fragment_compiled) {
        if (name) std::snprintf(what, sizeof what, "The fragment shader of %s did not compile:", name);
        else std::snprintf(what, sizeof what, "Fragment shader %d did not compile:", fragment_id);
        fail_with_log(what, program->fragment_shader, program->fragment_log_length, false);
    }
    if (!program->linked) {
        // `ShaderProgram` keeps log lengths for its shaders only, so the link log's length is
        // queried here.
        GLint log_length = 0;
        gl_entry_points.get_program_iv(program->program, GL_INFO_LOG_LENGTH, &log_length);
        if (name) std::snprintf(what, sizeof what, "%s did not link:", name);
        else std::snprintf(what, sizeof what, "Shaders %d and %d did not link:", vertex_id, fragment_id);
        fail_with_log(what, program->program, log_length, true);
    }
    return program;
}

RenderTarget* GlResources::create_render_target(int width, int height, GLint internal_format, GLint wrap,
                                                GLint filter) {
    RenderTarget* target = new RenderTarget(width, height, internal_format, GL_DEPTH_COMPONENT, wrap, filter);
    push_front(targets, target);
    return target;
}

void GlResources::remove_program(ShaderProgram* program) {
    // Unlinking reads the node's neighbours, so it has to precede the delete; in `release_all` it
    // also moves the head on, which ends the loops.
    unlink(programs, program);
    program->release();
    delete program;
}

void GlResources::remove_target(RenderTarget* target) {
    unlink(targets, target);
    target->release();
    delete target;
}

void GlResources::release_all() {
    while (programs) remove_program(programs);
    while (targets) remove_target(targets);
}

void release_gl_resources() {
    resources.release_all();
    // The named globals still point at the deleted objects here, so they are cleared last.
    clear_program_globals();
    clear_target_globals();
}
