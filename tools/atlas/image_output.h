// Writing the atlas: as the C++ source of the embedded image and as PNG files for people.
#pragma once

#include "canvas.h"

#include <string>
#include <vector>

// The bytes the program embeds: bottom row first, blue, green, red per pixel, no row padding.
std::vector<unsigned char> bottom_up_bgr(const Canvas& image);

// The inverse of bottom_up_bgr, for images of the given size.
Canvas from_bottom_up_bgr(const unsigned char* bytes, int width, int height);

// Writes a C++ source defining atlas_image[] (and atlas_image_stored_size) from bottom_up_bgr.
bool write_image_source(const Canvas& image, const std::string& path, std::string& error);

// Writes an 8-bit RGB PNG of the image, each pixel enlarged to scale x scale.
bool write_png(const Canvas& image, int scale, const std::string& path, std::string& error);
