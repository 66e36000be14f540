// C++ references of the ten ray-marched backgrounds: the same scene functions, step counts, step
// factors, shading offsets and colourings as the shader texts, evaluated in single precision.
#pragma once

#include "glsl_math.h"

namespace background_reference {

struct Controls {
    float time = 0.0f;
    float value = 0.0f;   // "value" (or "value1" for the towers)
    float value2 = 0.0f;  // "value2" of the towers
    int type = 0;         // "type" of the sponge
};

// Colour (before clamping) of the pixel whose p (-1..1 over the target) is given.
using ColourFunction = glsl::vec3 (*)(glsl::vec2 p, const Controls& controls);

glsl::vec3 bg_structure(glsl::vec2 p, const Controls& c);
glsl::vec3 bg_mountains(glsl::vec2 p, const Controls& c);
glsl::vec3 bg_tunnel(glsl::vec2 p, const Controls& c);
glsl::vec3 bg_towers(glsl::vec2 p, const Controls& c);
glsl::vec3 bg_tube(glsl::vec2 p, const Controls& c);
glsl::vec3 bg_grid(glsl::vec2 p, const Controls& c);
glsl::vec3 bg_sponge(glsl::vec2 p, const Controls& c);
glsl::vec3 bg_cells(glsl::vec2 p, const Controls& c);
glsl::vec3 bg_dots(glsl::vec2 p, const Controls& c);
glsl::vec3 bg_pores(glsl::vec2 p, const Controls& c);

}  // namespace background_reference
