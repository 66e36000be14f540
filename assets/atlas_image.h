// The atlas: every bitmap element of the screens (console font, big font, skull, title label, logo
// letters, emblem stroke) in one image, uploaded once as atlas_texture.
#pragma once

// Format: 256 x 256 pixels, 3 bytes per pixel in the order blue, green, red (the source format of
// the upload is GL_BGR_EXT), rows stored bottom row first: the first 768 bytes are the image's
// bottom row, which becomes texture row t = 0. A row is 768 bytes, already a multiple of 4, so the
// upload's 4-byte unpack alignment adds no padding. Built at build time from assets/atlas/.
extern const unsigned char atlas_image[];

inline constexpr int atlas_image_width = 256;
inline constexpr int atlas_image_height = 256;
inline constexpr int atlas_image_bytes_per_pixel = 3;
inline constexpr int atlas_image_size = atlas_image_width * atlas_image_height * atlas_image_bytes_per_pixel;

// Number of bytes atlas_image holds, as written by the generator (atlas_image_size when intact).
extern const unsigned int atlas_image_stored_size;
