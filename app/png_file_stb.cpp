// The Windows build's PNG encoder: stb_image_write with zlib's deflate at the fast settings of the
// Linux build's (level 1, the Up filter), so both write the same kind of file.
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/png_file.h"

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
    auto* state = static_cast<std::pair<std::FILE*, bool>*>(context);
    if (std::fwrite(data, 1, static_cast<size_t>(size), state->first) != static_cast<size_t>(size)) state->second = false;
}

}  // namespace

bool encode_png_rgb(std::FILE* file, const uint8_t* pixels, int width, int height) {
    std::pair<std::FILE*, bool> state{file, true};
    stbi_write_force_png_filter = 2;  // Up
    return stbi_write_png_to_func(write_to_file, &state, width, height, 3, pixels, width * 3) != 0 && state.second;
}
