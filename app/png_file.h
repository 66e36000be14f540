// Writing frames as PNG files.
#pragma once

#include <cstdint>

// Writes width x height RGB pixels (3 bytes each, top row first) to path. False on any failure,
// with a one-line reason on standard error; a partly written file is removed.
bool write_png_rgb(const char* path, const uint8_t* pixels, int width, int height);
