// Geometry precomputed at window creation: the rounded corner mask and the three-triangle figure.
#pragma once

constexpr int corner_fan_vertices = 27;    // nine triangles (P0, Pk, Pk+1)
constexpr int triangle_figure_vertices = 18;  // six triangles

extern int corner_fan[corner_fan_vertices * 2];
extern float triangle_figure[triangle_figure_vertices * 2];
