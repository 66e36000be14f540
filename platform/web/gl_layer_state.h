// The WebGL state the layer's two halves share: what the fixed-function draws must know of the
// calls that otherwise go straight to the browser.
#pragma once

#include <GL/gl.h>

#include "platform/web/gl_primitives.h"

struct GlLayerState {
    ViewportRect viewport;
    bool cull_face = false;
    GLenum cull_mode = GL_BACK;
    GLuint program = 0;      // the production's current program, 0 for fixed function
    unsigned active_unit = 0;
    GLint unpack_alignment = 4;
    GLint pack_alignment = 4;
};

const GlLayerState& gl_layer_state();
// glEnable/glDisable of GL_TEXTURE_2D, which WebGL has no switch for. False for other capabilities.
bool gl_layer_texture_2d_capability(GLenum capability, bool on);

// The entry point of that name as the production fetches it (null when the layer has none).
void* gl_layer_proc_address(const char* name);
