// Writing frames as PNG files.
#pragma once

#include <cstdint>
#include <cstdio>

// Writes width x height RGB pixels (3 bytes each, top row first) to path by the safe-output rule
// (platform/safe_file.h: links written through, devices in place, files replaced only whole). False
// on any failure, with a one-line reason on standard error; nothing of a failed write is left.
bool write_png_rgb(const char* path, const uint8_t* pixels, int width, int height);

// The build's PNG encoder (libpng, or stb_image_write over zlib where there is no libpng), at the
// fast settings: deflate level 1 and the Up filter. False when encoding or a write fails (errno
// says why for a failed write).
bool encode_png_rgb(std::FILE* file, const uint8_t* pixels, int width, int height);
