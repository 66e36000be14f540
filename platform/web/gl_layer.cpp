// The fixed-function half of the GL layer: matrices, current colour, texturing, client arrays and
// immediate mode, drawn through one program fed with clip-space vertices computed here.
#include "platform/web/gl_layer.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdio>
#include <cstring>

#include "platform/web/gl_layer_names.h"
#include "platform/web/gl_layer_state.h"
#include "platform/web/gl_matrix.h"
#include "platform/web/gl_primitives.h"
#include "platform/web/webgl_calls.h"

namespace {

constexpr uint32_t max_vertices = 8192;  // one draw's input
// Triangles and quads have as many edges as vertices, so six per input vertex is the ceiling: a
// full outline draw of 8,192 vertices gives 49,152.
constexpr uint32_t max_expanded = 6 * max_vertices;  // its triangles (outlines: six per edge)

// Positions arrive already multiplied by the matrices. They keep their w, so the GPU still does
// the perspective division and interpolates texture coordinates correctly in depth.
const char* const fixed_vertex_text =
    "attribute vec4 vertex_position;\n"
    "attribute vec2 vertex_tex_coord_0;\n"
    "varying vec2 tex_coord;\n"
    "void main() { gl_Position = vertex_position; tex_coord = vertex_tex_coord_0; }\n";

// Texture environment "modulate": the texel times the current colour.
const char* const fixed_fragment_text =
    "precision mediump float;\n"
    "uniform sampler2D texture_0;\n"
    "uniform vec4 color;\n"
    "uniform float textured;\n"
    "varying vec2 tex_coord;\n"
    "void main() {\n"
    "  vec4 c = color;\n"
    "  if (textured > 0.5) c *= texture2D(texture_0, tex_coord);\n"
    "  gl_FragColor = c;\n"
    "}\n";

// The defaults are GL's own: disabled, four floats per element, tightly packed.
struct ClientArray {
    bool enabled = false;
    GLint size = 4;
    GLenum type = GL_FLOAT;
    GLsizei stride = 0;
    // An address in client memory, not an offset into a buffer object. Only the address is kept
    // and the data is read at glDrawArrays, so it must stay valid until then.
    const void* pointer = nullptr;
};

struct FixedState {
    GlMatrix modelview = matrix_identity();
    GlMatrix projection = matrix_identity();
    // A depth is both the number of saved matrices and the index of the next free slot.
    GlMatrix modelview_stack[8];
    GlMatrix projection_stack[4];
    int modelview_depth = 0;
    int projection_depth = 0;
    GLenum matrix_mode = GL_MODELVIEW;
    float color[4] = {1, 1, 1, 1};
    float tex_coord[2] = {0, 0};
    bool texture_2d = false;  // unit 0
    GLenum polygon_mode = GL_FILL;
    float line_width = 1.0f;
    ClientArray vertex_array;
    ClientArray tex_coord_array;

    GLuint program = 0;
    GLint color_location = -1, textured_location = -1, sampler_location = -1;
    GLuint buffer = 0;

    // Immediate mode.
    bool in_begin = false;
    GLenum begin_mode = GL_QUADS;
    uint32_t immediate_count = 0;
    // Object-space positions, held until glEnd transforms them.
    float immediate[max_vertices][4];
    float immediate_tex[max_vertices][2];

    // Scratch space shared by both draw paths and overwritten by each draw: input holds the
    // vertices as given, expanded the triangles made from them.
    ClipVertex input[max_vertices];
    ClipVertex expanded[max_expanded];
};
FixedState fixed;

GlMatrix& current_matrix() { return fixed.matrix_mode == GL_PROJECTION ? fixed.projection : fixed.modelview; }

// The new matrix goes on the right, so the transform issued last reaches the vertex first:
// glTranslatef then glRotatef turns the object about its own origin and then moves it.
void multiply_current(const GlMatrix& m) {
    GlMatrix& c = current_matrix();
    c = matrix_multiply(c, m);
}

// Reads one component of one element as a float. Components past the array's size take GL's
// defaults, so a two-component vertex becomes (x, y, 0, 1). Integers are converted without
// scaling: 3 becomes 3.0.
float component(const ClientArray& a, uint32_t index, int i) {
    if (i >= a.size) return i == 3 ? 1.0f : 0.0f;
    const int element = a.type == GL_FLOAT || a.type == GL_INT ? 4 : a.type == GL_SHORT ? 2 : 1;
    // Stride 0 means packed. Three floats give 12 bytes, so component 1 of element 2 lies at byte
    // 2 * 12 + 4 = 28.
    const GLsizei stride = a.stride ? a.stride : a.size * element;
    const unsigned char* at = static_cast<const unsigned char*>(a.pointer) + static_cast<size_t>(stride) * index +
                              static_cast<size_t>(i) * element;
    switch (a.type) {
        case GL_FLOAT: {
            float v;
            // Copied rather than read through a cast pointer, because the caller's stride may
            // leave the value unaligned.
            std::memcpy(&v, at, 4);
            return v;
        }
        case GL_INT: {
            int32_t v;
            std::memcpy(&v, at, 4);
            return static_cast<float>(v);
        }
        case GL_SHORT: {
            int16_t v;
            std::memcpy(&v, at, 2);
            return static_cast<float>(v);
        }
        default:
            return 0.0f;
    }
}

// A failed compile is logged but its shader is still returned; the link then fails, and that is
// where gl_layer_init reports it.
GLuint compile(GLenum type, const char* text) {
    const GLuint shader = emscripten_glCreateShader(type);
    emscripten_glShaderSource(shader, 1, &text, nullptr);
    emscripten_glCompileShader(shader);
    GLint ok = 0;
    emscripten_glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[512];
        emscripten_glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "driftwane: GL layer shader: %s\n", log);
    }
    return shader;
}

// Draws the transformed input with the layer's program in the current colour and texture state.
void draw_fixed(PrimitiveKind kind, uint32_t count) {
    // WebGL has no polygon mode, so outlines are built as triangles on the CPU. The cull state is
    // passed along because GPU culling is switched off for the outline's own draw.
    const bool outline = fixed.polygon_mode == GL_LINE;
    const GlLayerState& s = gl_layer_state();
    const uint32_t n =
        outline ? outline_triangles(kind, fixed.input, count, s.cull_face && s.cull_mode == GL_BACK, fixed.line_width,
                                    s.viewport, fixed.expanded, max_expanded)
                : fill_triangles(kind, fixed.input, count, fixed.expanded, max_expanded);
    // Leaves before any GL state is touched.
    if (n == 0) return;
    emscripten_glUseProgram(fixed.program);
    emscripten_glUniform4f(fixed.color_location, fixed.color[0], fixed.color[1], fixed.color[2], fixed.color[3]);
    emscripten_glUniform1f(fixed.textured_location, fixed.texture_2d ? 1.0f : 0.0f);
    emscripten_glBindBuffer(GL_ARRAY_BUFFER, fixed.buffer);
    // Fits because gl_layer_init sized the buffer for the whole expanded array, and max_expanded
    // is the limit given to the expansion.
    emscripten_glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<long>(n * sizeof(ClipVertex)), fixed.expanded);
    // The pointer call records whichever buffer is bound at that moment, so the bind must come
    // first; the null pointer is offset 0 in that buffer.
    emscripten_glVertexAttribPointer(gl_layer_position_index, 4, GL_FLOAT, GL_FALSE, sizeof(ClipVertex), nullptr);
    emscripten_glVertexAttribPointer(gl_layer_tex_coord_index, 2, GL_FLOAT, GL_FALSE, sizeof(ClipVertex),
                                     reinterpret_cast<const void*>(offsetof(ClipVertex, tex_coord)));
    // An outline's widened edges face either way: they are never culled themselves.
    if (outline && s.cull_face) emscripten_glDisable(GL_CULL_FACE);
    emscripten_glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(n));
    // Puts the GPU back in step with the recorded cull_face, which was not changed.
    if (outline && s.cull_face) emscripten_glEnable(GL_CULL_FACE);
    // glEnd comes here even while a production program is current. Without this,
    // draw_with_program, which binds none itself, would run with the layer's program.
    if (s.program) emscripten_glUseProgram(s.program);
}

// A draw with the production's own program: its vertex shader reads the client arrays as they are.
void draw_with_program(PrimitiveKind kind, GLint first, uint32_t count) {
    // The matrix stacks and the current colour take no part here; values are only converted to
    // float, and quads are split into triangles.
    for (uint32_t i = 0; i < count; ++i) {
        ClipVertex& v = fixed.input[i];
        for (int c = 0; c < 4; ++c) v.position[c] = component(fixed.vertex_array, first + i, c);
        for (int c = 0; c < 2; ++c)
            v.tex_coord[c] = fixed.tex_coord_array.enabled ? component(fixed.tex_coord_array, first + i, c) : 0.0f;
    }
    const uint32_t n = fill_triangles(kind, fixed.input, count, fixed.expanded, max_expanded);
    emscripten_glBindBuffer(GL_ARRAY_BUFFER, fixed.buffer);
    emscripten_glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<long>(n * sizeof(ClipVertex)), fixed.expanded);
    emscripten_glVertexAttribPointer(gl_layer_position_index, 4, GL_FLOAT, GL_FALSE, sizeof(ClipVertex), nullptr);
    emscripten_glVertexAttribPointer(gl_layer_tex_coord_index, 2, GL_FLOAT, GL_FALSE, sizeof(ClipVertex),
                                     reinterpret_cast<const void*>(offsetof(ClipVertex, tex_coord)));
    emscripten_glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(n));
}

// On false the output is left unset, so callers must return before using it.
bool primitive_kind(GLenum mode, PrimitiveKind* kind) {
    if (mode == GL_QUADS) *kind = PrimitiveKind::quads;
    else if (mode == GL_TRIANGLES) *kind = PrimitiveKind::triangles;
    else return false;
    return true;
}

// Projection on the left, so the modelview applies first. Callers compute it once per draw and
// reuse it for each vertex.
GlMatrix current_mvp() { return matrix_multiply(fixed.projection, fixed.modelview); }

// The index must stay below max_vertices; glVertex2f and glDrawArrays enforce that with their own
// limits.
void transform_into_input(const GlMatrix& mvp, uint32_t i, const float object[4], const float tex[2]) {
    matrix_transform(mvp, object, fixed.input[i].position);
    fixed.input[i].tex_coord[0] = tex[0];
    fixed.input[i].tex_coord[1] = tex[1];
}

}  // namespace

// Needs a current GL context and must succeed before the first draw, since the draws rely on the
// program, the buffer and the enabled attributes set up here.
bool gl_layer_init() {
    const GLuint vs = compile(GL_VERTEX_SHADER, fixed_vertex_text);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, fixed_fragment_text);
    fixed.program = emscripten_glCreateProgram();
    emscripten_glAttachShader(fixed.program, vs);
    emscripten_glAttachShader(fixed.program, fs);
    // Attribute bindings take effect at link time, so they must precede glLinkProgram. The draw
    // functions address the attributes by these indices.
    emscripten_glBindAttribLocation(fixed.program, gl_layer_position_index, gl_layer_position_attribute);
    emscripten_glBindAttribLocation(fixed.program, gl_layer_tex_coord_index, gl_layer_tex_coord_attribute);
    emscripten_glLinkProgram(fixed.program);
    GLint linked = 0;
    emscripten_glGetProgramiv(fixed.program, GL_LINK_STATUS, &linked);
    if (!linked) return false;
    fixed.color_location = emscripten_glGetUniformLocation(fixed.program, "color");
    fixed.textured_location = emscripten_glGetUniformLocation(fixed.program, "textured");
    fixed.sampler_location = emscripten_glGetUniformLocation(fixed.program, "texture_0");
    // Uniform calls act on the current program, so it is bound briefly. The sampler's unit is
    // stored in the program and needs no further setting.
    emscripten_glUseProgram(fixed.program);
    emscripten_glUniform1i(fixed.sampler_location, 0);
    emscripten_glUseProgram(0);

    emscripten_glGenBuffers(1, &fixed.buffer);
    emscripten_glBindBuffer(GL_ARRAY_BUFFER, fixed.buffer);
    // Allocates the largest size once, with no data; each draw then rewrites only the front part.
    emscripten_glBufferData(GL_ARRAY_BUFFER, static_cast<long>(sizeof fixed.expanded), nullptr, GL_DYNAMIC_DRAW);
    // Both attributes are enabled once here, and the draws count on them staying so.
    emscripten_glEnableVertexAttribArray(gl_layer_position_index);
    emscripten_glEnableVertexAttribArray(gl_layer_tex_coord_index);
    return true;
}

// The result tells the caller whether the capability was handled here. GL_TEXTURE_2D is not a
// valid capability in WebGL, so it becomes a flag for the shader. On units other than 0 it is
// accepted without effect, as the shader samples unit 0 alone.
bool gl_layer_texture_2d_capability(GLenum capability, bool on) {
    if (capability != GL_TEXTURE_2D) return false;
    if (gl_layer_state().active_unit == 0) fixed.texture_2d = on;
    return true;
}

extern "C" {

void glMatrixMode(GLenum mode) { fixed.matrix_mode = mode; }
void glLoadIdentity(void) { current_matrix() = matrix_identity(); }
void glTranslatef(GLfloat x, GLfloat y, GLfloat z) { multiply_current(matrix_translation(x, y, z)); }
void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) { multiply_current(matrix_rotation(angle, x, y, z)); }
void glScalef(GLfloat x, GLfloat y, GLfloat z) { multiply_current(matrix_scale(x, y, z)); }

// Saves a copy and leaves the current matrix as it is. A push onto a full stack (the ninth
// modelview, the fifth projection) is ignored, as is a pop from an empty one, so the depths stay
// within their arrays.
void glPushMatrix(void) {
    if (fixed.matrix_mode == GL_PROJECTION) {
        if (fixed.projection_depth < 4) fixed.projection_stack[fixed.projection_depth++] = fixed.projection;
    } else if (fixed.modelview_depth < 8) {
        fixed.modelview_stack[fixed.modelview_depth++] = fixed.modelview;
    }
}

void glPopMatrix(void) {
    if (fixed.matrix_mode == GL_PROJECTION) {
        if (fixed.projection_depth > 0) fixed.projection = fixed.projection_stack[--fixed.projection_depth];
    } else if (fixed.modelview_depth > 0) {
        fixed.modelview = fixed.modelview_stack[--fixed.modelview_depth];
    }
}

void gluOrtho2D(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top) {
    // Near and far of -1 and 1 put the z = 0 of glVertex2f in the middle of the depth range.
    multiply_current(matrix_ortho(left, right, bottom, top, -1.0, 1.0));
}

void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble z_near, GLdouble z_far) {
    multiply_current(matrix_perspective(fovy, aspect, z_near, z_far));
}

void glColor3f(GLfloat red, GLfloat green, GLfloat blue) { glColor4f(red, green, blue, 1.0f); }

// The colour is one uniform per draw, not stored per vertex: the last value set before glEnd
// colours the whole batch.
void glColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
    fixed.color[0] = red;
    fixed.color[1] = green;
    fixed.color[2] = blue;
    fixed.color[3] = alpha;
}

void glTexCoord2f(GLfloat s, GLfloat t) {
    fixed.tex_coord[0] = s;
    fixed.tex_coord[1] = t;
}

void glBegin(GLenum mode) {
    fixed.in_begin = true;
    fixed.begin_mode = mode;
    fixed.immediate_count = 0;
}

void glVertex2f(GLfloat x, GLfloat y) {
    // Vertices outside glBegin and glEnd, or beyond the 8,192nd, are dropped silently.
    if (!fixed.in_begin || fixed.immediate_count >= max_vertices) return;
    float* v = fixed.immediate[fixed.immediate_count];
    v[0] = x;
    v[1] = y;
    v[2] = 0.0f;
    v[3] = 1.0f;
    // The texture coordinate is captured with the vertex, so glTexCoord2f must come before the
    // glVertex2f it belongs to.
    fixed.immediate_tex[fixed.immediate_count][0] = fixed.tex_coord[0];
    fixed.immediate_tex[fixed.immediate_count][1] = fixed.tex_coord[1];
    ++fixed.immediate_count;
}

void glVertex2i(GLint x, GLint y) { glVertex2f(static_cast<float>(x), static_cast<float>(y)); }

void glEnd(void) {
    // Cleared before the mode check, so the batch is closed even when its mode is not supported
    // and nothing is drawn.
    fixed.in_begin = false;
    PrimitiveKind kind;
    if (!primitive_kind(fixed.begin_mode, &kind)) return;
    const GlMatrix mvp = current_mvp();
    for (uint32_t i = 0; i < fixed.immediate_count; ++i)
        transform_into_input(mvp, i, fixed.immediate[i], fixed.immediate_tex[i]);
    draw_fixed(kind, fixed.immediate_count);
}

void glEnableClientState(GLenum array) {
    if (array == GL_VERTEX_ARRAY) fixed.vertex_array.enabled = true;
    if (array == GL_TEXTURE_COORD_ARRAY) fixed.tex_coord_array.enabled = true;
}

void glDisableClientState(GLenum array) {
    if (array == GL_VERTEX_ARRAY) fixed.vertex_array.enabled = false;
    if (array == GL_TEXTURE_COORD_ARRAY) fixed.tex_coord_array.enabled = false;
}

void glVertexPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer) {
    fixed.vertex_array.size = size;
    fixed.vertex_array.type = type;
    fixed.vertex_array.stride = stride;
    fixed.vertex_array.pointer = pointer;
}

void glTexCoordPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer) {
    fixed.tex_coord_array.size = size;
    fixed.tex_coord_array.type = type;
    fixed.tex_coord_array.stride = stride;
    fixed.tex_coord_array.pointer = pointer;
}

void glDrawArrays(GLenum mode, GLint first, GLsizei count) {
    PrimitiveKind kind;
    if (!primitive_kind(mode, &kind) || count <= 0 || !fixed.vertex_array.enabled || !fixed.vertex_array.pointer)
        return;
    // Larger counts are cut to the scratch array's size: 10,000 draws the first 8,192 vertices.
    const uint32_t n = static_cast<uint32_t>(count) < max_vertices ? static_cast<uint32_t>(count) : max_vertices;
    // With a production program current, its own shader does the transforming, so the matrices
    // below are skipped.
    if (gl_layer_state().program) return draw_with_program(kind, first, n);
    const GlMatrix mvp = current_mvp();
    for (uint32_t i = 0; i < n; ++i) {
        // Starts from the current texture coordinate, which each vertex keeps when no coordinate
        // array is enabled.
        float object[4], tex[2] = {fixed.tex_coord[0], fixed.tex_coord[1]};
        for (int c = 0; c < 4; ++c) object[c] = component(fixed.vertex_array, first + i, c);
        if (fixed.tex_coord_array.enabled && fixed.tex_coord_array.pointer)
            for (int c = 0; c < 2; ++c) tex[c] = component(fixed.tex_coord_array, first + i, c);
        transform_into_input(mvp, i, object, tex);
    }
    draw_fixed(kind, n);
}

// The face argument is ignored; one mode serves front and back.
void glPolygonMode(GLenum, GLenum mode) { fixed.polygon_mode = mode; }
// Zero, negative and NaN widths all fail the comparison and become 1.
void glLineWidth(GLfloat width) { fixed.line_width = width > 0.0f ? width : 1.0f; }

}  // extern "C"
