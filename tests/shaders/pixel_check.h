// Comparing read-back pixels with a C++ reference evaluated at the same pixel centres.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pixel_check {

using Rgba = std::array<float, 4>;

// What an RGBA8 target stores for a shader result: clamped, then rounded to the nearest step.
inline int to_byte(float value) {
    if (!(value == value)) return -1000;  // NaN never matches a stored byte
    return int(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

// An RGBA8 image as the tests upload it, with the nearest-filter, repeat-wrap lookup a shader sees.
struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // bottom row first

    Rgba texel(int x, int y) const {
        const uint8_t* t = &rgba[(size_t(y) * width + x) * 4];
        return {t[0] / 255.0f, t[1] / 255.0f, t[2] / 255.0f, t[3] / 255.0f};
    }
    // Texel under (u, v); sets *ambiguous when the point lies within a hair of a texel edge, where
    // the GPU's rounding may pick the neighbour.
    Rgba sample(float u, float v, bool* ambiguous) const {
        return texel(wrap(u, width, ambiguous), wrap(v, height, ambiguous));
    }

    static int wrap(float u, int size, bool* ambiguous) {
        double x = double(u) * size;
        double edge = x - std::floor(x);
        if (ambiguous && (edge < 2e-3 || edge > 1.0 - 2e-3)) *ambiguous = true;
        long i = long(std::floor(x)) % size;
        return int(i < 0 ? i + size : i);
    }
};

// A texture of size x size with one colour per block x block square; every fourth block black,
// another fourth with red 0 only.
inline Image block_image(int size, int block, uint8_t alpha = 255) {
    Image image{size, size, std::vector<uint8_t>(size_t(size) * size * 4)};
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            int b = (y / block) * (size / block) + x / block;
            uint8_t* t = &image.rgba[(size_t(y) * size + x) * 4];
            bool black = b % 4 == 3;
            t[0] = black || b % 4 == 1 ? 0 : uint8_t(40 + (b * 67) % 216);  // some blocks with red 0 only
            t[1] = black ? 0 : uint8_t(20 + (b * 131) % 236);
            t[2] = black ? 0 : uint8_t(10 + (b * 29) % 246);
            t[3] = alpha;
        }
    }
    return image;
}

// The reference at pixel (x, y) of the target, or nothing where it cannot be decided.
using Reference = std::function<std::optional<Rgba>(int x, int y)>;

struct Comparison {
    int checked = 0, skipped = 0, worst = 0;
    std::vector<int> differences;  // largest channel difference per checked pixel, in 1/255
    std::string first_failures;
};

inline Comparison compare(const std::vector<uint8_t>& pixels, int width, int height, const Reference& reference,
                          int tolerance, int channels = 4) {
    Comparison result;
    int reported = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::optional<Rgba> expected = reference(x, y);
            if (!expected) {
                ++result.skipped;
                continue;
            }
            ++result.checked;
            const uint8_t* got = &pixels[(size_t(y) * width + x) * 4];
            int difference = 0;
            for (int c = 0; c < channels; ++c) difference = std::max(difference, std::abs(got[c] - to_byte((*expected)[c])));
            result.differences.push_back(difference);
            result.worst = std::max(result.worst, difference);
            if (difference > tolerance && reported < 5) {
                ++reported;
                result.first_failures += "(" + std::to_string(x) + "," + std::to_string(y) + ") got " +
                    std::to_string(got[0]) + " " + std::to_string(got[1]) + " " + std::to_string(got[2]) + " " +
                    std::to_string(got[3]) + " expected " + std::to_string(to_byte((*expected)[0])) + " " +
                    std::to_string(to_byte((*expected)[1])) + " " + std::to_string(to_byte((*expected)[2])) + " " +
                    std::to_string(to_byte((*expected)[3])) + "; ";
            }
        }
    }
    return result;
}

// Every checked pixel within tolerance, and at least min_checked_share of the pixels decided.
inline void expect_match(const std::vector<uint8_t>& pixels, int width, int height, const Reference& reference,
                         int tolerance = 2, float min_checked_share = 0.75f, int channels = 4) {
    Comparison c = compare(pixels, width, height, reference, tolerance, channels);
    EXPECT_LE(c.worst, tolerance) << c.first_failures;
    EXPECT_GE(c.checked, int(min_checked_share * width * height)) << c.skipped << " pixels undecided";
}

}  // namespace pixel_check
