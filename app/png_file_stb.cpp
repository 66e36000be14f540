// The Windows build's PNG writer: stb_image_write with zlib's deflate at the fast settings of the
// Linux build's writer (level 1, the Up filter), so both write the same kind of file.
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/png_file.h"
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
    auto* state = static_cast<std::pair<std::FILE*, bool>*>(context);
    if (std::fwrite(data, 1, static_cast<size_t>(size), state->first) != static_cast<size_t>(size)) state->second = false;
}

}  // namespace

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
    std::pair<std::FILE*, bool> state{file, true};
    stbi_write_force_png_filter = 2;  // Up
    bool ok = stbi_write_png_to_func(write_to_file, &state, width, height, 3, pixels, width * 3) != 0 && state.second;
    if (!ok) output_file_fail(out, errno);  // a failed write (its errno) or encoder: nothing is kept
    if (!output_file_commit(out, error)) {
        std::fprintf(stderr, "driftwane: %s\n", error.c_str());
        return false;
    }
    return true;
}
