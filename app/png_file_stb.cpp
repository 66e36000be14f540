// The Windows build's PNG writer: stb_image_write with zlib's deflate at the fast settings of the
// Linux build's writer (level 1, the Up filter), so both write the same kind of file.
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/png_file.h"

#include <string>

#include "platform/safe_file.h"

namespace {

unsigned char* deflate_fast(unsigned char* data, int length, int* out_length, int) {
    uLongf size = compressBound(static_cast<uLong>(length));
    auto* out = static_cast<unsigned char*>(std::malloc(size));
    if (!out || compress2(out, &size, data, static_cast<uLong>(length), 1) != Z_OK) {
        std::free(out);
        return nullptr;
    }
    *out_length = static_cast<int>(size);
    return out;
}

}  // namespace

#define STBIW_ZLIB_COMPRESS deflate_fast
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

void write_to_file(void* context, void* data, int size) {
    output_file_write(*static_cast<OutputFile*>(context), data, static_cast<size_t>(size));
}

}  // namespace

bool write_png_rgb(const char* path, const uint8_t* pixels, int width, int height) {
    OutputFile out;
    std::string reason;
    if (!output_file_open(out, path, reason)) {
        std::fprintf(stderr, "driftwane: %s\n", reason.c_str());
        return false;
    }
    stbi_write_force_png_filter = 2;  // Up
    if (stbi_write_png_to_func(write_to_file, &out, width, height, 3, pixels, width * 3) == 0) {
        output_file_discard(out);
        std::fprintf(stderr, "driftwane: writing %s failed\n", path);
        return false;
    }
    if (!output_file_commit(out, reason)) {
        std::fprintf(stderr, "driftwane: %s\n", reason.c_str());
        return false;
    }
    return true;
}
