/*
 * Turns a character drawing into a table of RGBA bytes at compile time and hands out a pointer to
 * it, so nothing is computed or allocated when the icon is asked for.
 */
#include "app/icon.h"

#include <array>

namespace {

// A moth over a dark disc, in the production's yellow. One character a pixel:
// ' ' transparent, 'k' near-black disc, 'y' yellow (232, 192, 0), 'o' darker gold, 'w' white.
constexpr const char* art[window_icon_size] = {
    "                                ",
    "           kkkkkkkkkk           ",
    "        kkkkkkkkkkkkkkkk        ",
    "      kkkkkkkkkkkkkkkkkkkk      ",
    "     kkkkkkkkkkkkkkkkkkkkkk     ",
    "    kkkkkkkkkkkkkkkkkkkkkkkk    ",
    "   kkkkkkkkkkkkwwkkkkkkkkkkkk   ",
    "  kkkkkkkkkkkkwkkwkkkkkkkkkkkk  ",
    "  kkkyyyykkkkkkkkkkkkkkyyyykkk  ",
    " kkkyyyyyyykkkkkkkkkkyyyyyyykkk ",
    " kkyyyyyyyyyykkkkkkyyyyyyyyyykk ",
    " kkyyyoooyyyyykkkkyyyyyoooyyykk ",
    "kkkyyoooooyyyyykkyyyyyoooooyykkk",
    "kkkyyoooooyyyyyywyyyyyoooooyykkk",
    "kkkyyyoooyyyyyyywyyyyyyoooyyykkk",
    "kkkkyyyyyyyyyyyywyyyyyyyyyyykkkk",
    "kkkkkyyyyyyyyyyywyyyyyyyyyykkkkk",
    "kkkkkkkyyyyyyyyywyyyyyyyykkkkkkk",
    "kkkkkkyyyyyyyyyywyyyyyyyyykkkkkk",
    "kkkkkyyyyyoyyyyywyyyyyoyyyykkkkk",
    " kkkkyyyyooyyyyywyyyyyooyyyykkk ",
    " kkkkyyyyyyyyykkwkkyyyyyyyyykkk ",
    " kkkkkyyyyyyykkkwkkkyyyyyyykkkk ",
    "  kkkkkyyyyykkkkwkkkkyyyyykkkk  ",
    "  kkkkkkkkkkkkkkkkkkkkkkkkkkkk  ",
    "   kkkkkkkkkkkkkkkkkkkkkkkkkk   ",
    "    kkkkkkkkkkkkkkkkkkkkkkkk    ",
    "     kkkkkkkkkkkkkkkkkkkkkk     ",
    "      kkkkkkkkkkkkkkkkkkkk      ",
    "        kkkkkkkkkkkkkkkk        ",
    "           kkkkkkkkkk           ",
    "                                ",
};

using Pixels = std::array<uint8_t, window_icon_size * window_icon_size * 4>;

// Walks the drawing row by row from the top. The array is value-initialised because a constexpr
// function could not leave it uninitialised before C++20.
constexpr Pixels make_pixels() {
    Pixels pixels{};
    for (int y = 0; y < window_icon_size; ++y) {
        for (int x = 0; x < window_icon_size; ++x) {
            // Opaque black is the starting point, so each drawn colour sets only r, g and b.
            uint8_t r = 0, g = 0, b = 0, a = 255;
            switch (art[y][x]) {
                case 'k': r = 16, g = 12, b = 24; break;
                case 'y': r = 232, g = 192, b = 0; break;
                case 'o': r = 150, g = 110, b = 10; break;
                case 'w': r = 255, g = 255, b = 255; break;
                // The space lands here, and so would a mistyped character: both become transparent
                // black.
                default: a = 0; break;
            }
            // Four bytes a pixel: x = 11, y = 1 gives (1 * 32 + 11) * 4 = 172, so that 'k' fills
            // bytes 172 to 175 with 16, 12, 24, 255.
            const int i = (y * window_icon_size + x) * 4;
            pixels[i] = r, pixels[i + 1] = g, pixels[i + 2] = b, pixels[i + 3] = a;
        }
    }
    return pixels;
}

constexpr Pixels pixels = make_pixels();

}  // namespace

// Points at static storage of 32 * 32 * 4 = 4096 bytes, which the caller must not free.
const uint8_t* window_icon_rgba() { return pixels.data(); }
