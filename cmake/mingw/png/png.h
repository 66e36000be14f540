// The PNG writing calls the shell makes, for builds without the PNG library: an 8-bit RGB or RGBA
// image, written row by row, errors reported through the jump buffer.
#pragma once

#include <csetjmp>
#include <cstdint>
#include <cstdio>

// Only a label for callers that print or pass a version; nothing in the writer compares it.
#define PNG_LIBPNG_VER_STRING "driftwane-png-writer"
#define PNG_COLOR_TYPE_RGB 2
#define PNG_COLOR_TYPE_RGB_ALPHA 6
#define PNG_COLOR_TYPE_RGBA PNG_COLOR_TYPE_RGB_ALPHA
#define PNG_INTERLACE_NONE 0
#define PNG_COMPRESSION_TYPE_DEFAULT 0
#define PNG_FILTER_TYPE_DEFAULT 0

using png_uint_32 = uint32_t;
using png_byte = unsigned char;
using png_bytep = png_byte*;
using png_const_charp = const char*;
using png_voidp = void*;
using png_error_ptr = void (*)(struct png_struct_def*, png_const_charp);

struct png_struct_def;
struct png_info_def;
using png_structp = png_struct_def*;
using png_infop = png_info_def*;
using png_structpp = png_structp*;
using png_infopp = png_infop*;

// The version string and both handlers are ignored: a failure jumps straight to the buffer, so
// setjmp on png_jmpbuf must have run before the first call that can fail.
png_structp png_create_write_struct(png_const_charp version, png_voidp error_ptr, png_error_ptr error_fn,
                                    png_error_ptr warn_fn);
png_infop png_create_info_struct(png_structp png);
// Returns a reference because setjmp has to fill the buffer inside the struct, the same one a
// failing call jumps through.
std::jmp_buf& png_jmpbuf_of(png_structp png);
#define png_jmpbuf(png) (png_jmpbuf_of(png))
void png_init_io(png_structp png, std::FILE* file);
void png_set_IHDR(png_structp png, png_infop info, png_uint_32 width, png_uint_32 height, int bit_depth,
                  int color_type, int interlace, int compression, int filter);
void png_write_info(png_structp png, png_infop info);
// Call it height times, top row first, between png_write_info and png_write_end; each row holds
// width times 3 or 4 bytes, by colour type.
void png_write_row(png_structp png, png_bytep row);
void png_write_end(png_structp png, png_infop info);
void png_destroy_write_struct(png_structpp png, png_infopp info);
