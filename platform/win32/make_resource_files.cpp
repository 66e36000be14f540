// driftwane-win32-resources OUT_DIR: writes the binary resources of the Windows build from the data
// the Linux build embeds: atlas.bmp (bitmap resource 259: the atlas pixels unchanged, 24-bit,
// bottom row first), icon.ico (icon resource 220: the 32 x 32 window icon) and driftwane.png (the
// same icon for the Linux desktop entry, with driftwane-16.png to driftwane-256.png at the desktop's
// other sizes). Runs on the build machine.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/icon.h"
#include "assets/atlas_image.h"

namespace {

// Both file formats store numbers low byte first, whatever the build machine's order: 259 is
// written as 3, 1. Bits above the sixteenth are dropped.
void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// The 40-byte header of a device-independent bitmap.
void put_info_header(std::vector<uint8_t>& out, int width, int height, int bits, uint32_t image_bytes) {
    put32(out, 40);
    put32(out, static_cast<uint32_t>(width));
    // A positive height declares the bottom row first, which is the order both callers supply.
    put32(out, static_cast<uint32_t>(height));
    put16(out, 1);  // planes
    put16(out, static_cast<uint32_t>(bits));
    put32(out, 0);  // no compression
    put32(out, image_bytes);
    put32(out, 2835);  // 72 dots per inch
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
}

std::vector<uint8_t> atlas_bitmap_file() {
    std::vector<uint8_t> out;
    // Bitmap rows must fill a multiple of 4 bytes. 768 does, so the pixels can be copied in one
    // block; another width could need padding per row.
    const uint32_t pixels = atlas_image_size;  // rows of 768 bytes: no padding
    out.push_back('B');
    out.push_back('M');
    put32(out, 14 + 40 + pixels);
    put32(out, 0);
    // The pixels start at byte 54, right after the two headers, as there is no palette.
    put32(out, 14 + 40);
    put_info_header(out, atlas_image_width, atlas_image_height, 24, pixels);
    out.insert(out.end(), atlas_image, atlas_image + pixels);
    return out;
}

// One 32-bit image with its alpha channel, plus the one-bit mask older readers use.
std::vector<uint8_t> icon_file() {
    const int n = window_icon_size;
    const uint8_t* rgba = window_icon_rgba();
    const uint32_t colour_bytes = static_cast<uint32_t>(n * n * 4);
    // Mask rows hold one bit per pixel, rounded up to 4 bytes: 32 pixels take 4 bytes, 33 would
    // take 8.
    const uint32_t mask_row = static_cast<uint32_t>((n + 31) / 32 * 4);
    // For n = 32 this is 40 + 4096 + 128 = 4264 bytes.
    const uint32_t image_bytes = 40 + colour_bytes + mask_row * static_cast<uint32_t>(n);
    std::vector<uint8_t> out;
    put16(out, 0);
    put16(out, 1);  // icon
    put16(out, 1);  // one image
    // The directory keeps width and height in one byte each, so a size above 255 would not fit as
    // written.
    out.push_back(static_cast<uint8_t>(n));
    out.push_back(static_cast<uint8_t>(n));
    out.push_back(0);  // no palette
    out.push_back(0);
    put16(out, 1);
    put16(out, 32);
    put32(out, image_bytes);
    // The image follows the 6-byte directory header and its single 16-byte entry, at byte 22.
    put32(out, 6 + 16);
    // The height is doubled because an icon's header counts the colour rows and the mask rows
    // together.
    put_info_header(out, n, 2 * n, 32, colour_bytes + mask_row * static_cast<uint32_t>(n));
    for (int y = n - 1; y >= 0; --y)
        for (int x = 0; x < n; ++x) {
            const uint8_t* p = rgba + (y * n + x) * 4;
            // The source is red, green, blue, alpha; the icon wants blue first, so red and blue
            // trade places.
            out.push_back(p[2]);
            out.push_back(p[1]);
            out.push_back(p[0]);
            out.push_back(p[3]);
        }
    for (int y = n - 1; y >= 0; --y) {
        // A set mask bit means transparent, and only alpha 0 sets it. The leftmost pixel is the
        // top bit: x = 10 sets 0x20 in byte 1.
        std::vector<uint8_t> row(mask_row, 0);
        for (int x = 0; x < n; ++x)
            if (rgba[(y * n + x) * 4 + 3] == 0) row[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing comes first so that the file is closed even after a short write. Its result counts
    // too, because buffered data may fail only when flushed.
    return std::fclose(file) == 0 && ok;
}

// The icon at size x size pixels: each target pixel is the area-weighted mean of the source pixels
// it covers (colours weighted by alpha), so whole multiples keep the pixel art's hard edges and
// 16 px is an even 2 x 2 mean.
std::vector<uint8_t> scaled_icon(int size) {
    const int n = window_icon_size;
    const uint8_t* rgba = window_icon_rgba();
    std::vector<uint8_t> out(static_cast<size_t>(size * size * 4));
    const double step = static_cast<double>(n) / size;
    for (int ty = 0; ty < size; ++ty)
        for (int tx = 0; tx < size; ++tx) {
            double sum[4] = {0, 0, 0, 0};
            const double x0 = tx * step, x1 = x0 + step, y0 = ty * step, y1 = y0 + step;
            for (int sy = static_cast<int>(y0); sy < n && sy < y1; ++sy)
                for (int sx = static_cast<int>(x0); sx < n && sx < x1; ++sx) {
                    const double w = (std::min<double>(x1, sx + 1) - std::max<double>(x0, sx)) *
                                     (std::min<double>(y1, sy + 1) - std::max<double>(y0, sy));
                    const uint8_t* p = rgba + (sy * n + sx) * 4;
                    const double a = w * p[3];
                    for (int c = 0; c < 3; ++c) sum[c] += a * p[c];
                    sum[3] += a;
                }
            uint8_t* q = &out[static_cast<size_t>((ty * size + tx) * 4)];
            const double area = step * step;
            for (int c = 0; c < 3; ++c) q[c] = sum[3] > 0 ? static_cast<uint8_t>(std::lround(sum[c] / sum[3])) : 0;
            q[3] = static_cast<uint8_t>(std::lround(sum[3] / area));
        }
    return out;
}

// libpng reports failure by longjmp: nothing but the png structures lives across the setjmp here.
bool write_png_rgba(FILE* file, const uint8_t* pixels, int size) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < size; ++y) png_write_row(png, const_cast<png_bytep>(pixels + y * size * 4));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool write_icon_png(const std::string& path, int size) {
    const std::vector<uint8_t> pixels = scaled_icon(size);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = write_png_rgba(file, pixels.data(), size);
    return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: driftwane-win32-resources OUT_DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    if (atlas_image_stored_size != static_cast<unsigned>(atlas_image_size)) {
        std::fprintf(stderr, "driftwane-win32-resources: the atlas holds %u bytes, not %d\n", atlas_image_stored_size,
                     atlas_image_size);
        return 1;
    }
    bool ok = write_file(dir + "/atlas.bmp", atlas_bitmap_file()) && write_file(dir + "/icon.ico", icon_file()) &&
              write_icon_png(dir + "/driftwane.png", window_icon_size);
    // The desktop's other sizes of the same art, driftwane-SIZE.png.
    for (int size : {16, 24, 48, 64, 128, 256})
        ok = ok && write_icon_png(dir + "/driftwane-" + std::to_string(size) + ".png", size);
    if (!ok) {
        std::fprintf(stderr, "driftwane-win32-resources: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
