#include "app/png_file.h"

#include <string>

#include "platform/safe_file.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

bool write_png_rgb(const char* path, const uint8_t* pixels, int width, int height) {
    // Through the safe output: an existing file is replaced only by a complete PNG, a link is
    // written through, a device is never removed.
    OutputFile out;
    std::string error;
    if (!output_file_open(out, path, error)) {
        std::fprintf(stderr, "driftwane: %s\n", error.c_str());
        return false;
    }
    std::FILE* file = out.file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    volatile bool ok = png && info;  // read again after a longjmp out of libpng
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        // Fast settings: the quickest deflate level and one fixed filter. Frames of this production
        // (scanlines, noise) shrink little more at higher levels but cost three times the time.
        png_set_compression_level(png, 1);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y)
            png_write_row(png, const_cast<png_bytep>(pixels + static_cast<size_t>(y) * static_cast<size_t>(width) * 3));
        png_write_end(png, nullptr);
    } else {
        ok = false;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    if (!ok) output_file_fail(out, errno);  // a failed write (its errno) or encoder: nothing is kept
    if (!output_file_commit(out, error)) {
        std::fprintf(stderr, "driftwane: %s\n", error.c_str());
        return false;
    }
    return true;
}
