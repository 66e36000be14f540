// An RGB picture held top row first, the way the art is drawn and the way people read it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // width * height, row y = 0 is the top row

    Canvas() = default;
    Canvas(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h) {}
    Rgb& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    const Rgb& at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Copies the whole of src into dst with src's top-left corner at (x, y). The caller keeps it inside.
void blit(Canvas& dst, const Canvas& src, int x, int y);
