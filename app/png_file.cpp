#include "app/png_file.h"

#include <cerrno>
#include <string>

#include "platform/safe_file.h"

bool write_png_rgb(const char* path, const uint8_t* pixels, int width, int height) {
    // Through the safe output: an existing file is replaced only by a complete PNG, a link is
    // written through, a device is never removed.
    OutputFile out;
    std::string error;
    if (!output_file_open(out, path, error)) {
        std::fprintf(stderr, "driftwane: %s\n", error.c_str());
        return false;
    }
    errno = 0;
    if (!encode_png_rgb(out.file, pixels, width, height)) output_file_fail(out, errno ? errno : EIO);
    if (!output_file_commit(out, error)) {
        std::fprintf(stderr, "driftwane: %s\n", error.c_str());
        return false;
    }
    return true;
}
