// The creator's own shaders in the pass chain: a background drawn where the built-in ones are, and
// a pass after the raster bars and the mirror that reads the scene so far.
#pragma once

#include "director/production_model.h"

class RenderTarget;

// With the shader's program in use: times, target size, envelopes and the music's position.
void set_user_shader_uniforms(const UserShader& shader, int width, int height);
// Draws the pass from source into output (both width x height) with the scene bound as `scene`.
void run_user_pass(const UserShader& shader, const RenderTarget& source, const RenderTarget& output, int width,
                   int height);
