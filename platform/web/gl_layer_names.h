// Names shared by the shader converter (shaders/glsl_es.h) and the GL layer: the vertex attributes that
// stand for the fixed-function vertex and texture coordinate inputs, bound by the layer to the
// attribute indices its client arrays feed.
#pragma once

inline constexpr const char* gl_layer_position_attribute = "vertex_position";
inline constexpr const char* gl_layer_tex_coord_attribute = "vertex_tex_coord_0";
inline constexpr unsigned gl_layer_position_index = 0;
inline constexpr unsigned gl_layer_tex_coord_index = 1;
