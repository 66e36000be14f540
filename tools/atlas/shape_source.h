// Reader and renderer of the shape files of assets/atlas/ (the anti-aliased logo letters).
//
// Shapes are given in pixel units of the picture, x to the right, y downward, and rendered by
// supersampling: each pixel's grey level is the share of its sample points that end up covered,
// scaled to 0..255. Blank lines and lines starting with ';' are comments. Directives:
//   size <w> <h>                       picture size (first)
//   samples <n>                        n x n sample points per pixel (default 8)
//   offset <dx> <dy>                   added to the coordinates of the shapes that follow
//   slant <k> <base_y>                 the shapes that follow lean right by k pixels per pixel
//                                      of height above base_y (0 = upright)
//   fill|cut rect <x0> <y0> <x1> <y1>
//   fill|cut rrect <x0> <y0> <x1> <y1> <r>   rectangle with corners rounded to radius r
//   fill|cut ellipse <cx> <cy> <rx> <ry>
//   fill|cut poly <x> <y> <x> <y> <x> <y> ...  polygon, even-odd rule
// "fill" covers the sample points inside the shape, "cut" uncovers them; later lines win.
#pragma once

#include "canvas.h"

#include <string>

// Parses and renders text (named file_name in messages) into a white-on-black grey picture.
// On failure returns false and sets error to "<file_name>:<line>: <what>".
bool render_shape_source(const std::string& text, const std::string& file_name, Canvas& out, std::string& error);
