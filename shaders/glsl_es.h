// GLSL 1.10 shader texts of the desktop program turned into GLSL ES 1.00 for WebGL 1: the version
// line and default precisions, the fixed-function inputs (gl_Vertex, gl_MultiTexCoordN) as
// attributes the GL layer binds, gl_TexCoord[N] as varyings, colour outputs past the first through
// the draw-buffers extension where the browser has it, and texture reads that repeat as the render
// targets do (WebGL 1 cannot repeat textures whose sides are not powers of two).
#pragma once

#include <string>

enum class ShaderStage { vertex, fragment };

std::string convert_to_glsl_es(const std::string& text, ShaderStage stage);

// The stage a file name's extension says (.vert, .frag); false for any other.
bool shader_stage_of_path(const std::string& path, ShaderStage* stage);
