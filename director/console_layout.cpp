#include "director/console_layout.h"

#include <cmath>

void console_frame_rects(const ScreenLayout& metrics, int W, int H,
                         ConsoleRect out[console_rect_count]) {
    const int s = metrics.ui_scale;
    const int m = metrics.console_margin;
    // k x s rounded to nearest, halves to even (the default rounding mode).
    auto r = [s](double k) { return static_cast<int>(std::nearbyint(k * s)); };
    constexpr ConsoleColor white = ConsoleColor::white, black = ConsoleColor::black,
                           back = ConsoleColor::console;
    const int groove_w = W - r(62.5) - 2 * m;
    const ConsoleRect rects[console_rect_count] = {
        {white, m, m, W - r(26.5) - 2 * m, 10 * s},           // title bar
        {white, W - r(25.5) - m, m, 11 * s, 10 * s},          // first gadget
        {white, W - r(13.5) - m, m, 11 * s, 10 * s},          // second gadget
        {white, W - r(1.5) - m, m, r(1.5), 10 * s},           // title-bar end
        {white, m, m + 10 * s, s, H - 10 * s - 2 * m},        // left border
        {white, W - s - m, m + 10 * s, s, H - 10 * s - 2 * m},  // right border
        {white, m + s, H - s - m, W - 2 * s - 2 * m, s},      // bottom border
        {back, m + s, m + s, 32 * s, 8 * s},                  // label field
        {back, m + r(34.5), m + 2 * s, groove_w, 2 * s},      // grooves
        {back, m + r(34.5), m + 6 * s, groove_w, 2 * s},
        {back, W - r(24.5) - m, m + s, 7 * s, 6 * s},         // first gadget: back square
        {white, W - r(23.5) - m, m + 2 * s, 5 * s, 4 * s},    // its inside
        {black, W - r(22.5) - m, m + 3 * s, 7 * s, 6 * s},    // its front square
        {black, W - r(12.5) - m, m + s, 7 * s, 6 * s},        // second gadget: back square
        {back, W - r(10.5) - m, m + 2 * s, 7 * s, 7 * s},     // its front square
        {white, W - r(9.5) - m, m + 3 * s, 5 * s, 5 * s},     // and inside
        {white, W - 8 * s - m, H - 9 * s - m, 7 * s, 8 * s},  // resize gadget
        {back, W - 7 * s - m, H - 8 * s - m, 6 * s, 7 * s},   // its inside
        {white, W - 4 * s - m, H - 8 * s - m, 4 * s, 2 * s},  // its marks
        {white, W - 7 * s - m, H - 5 * s - m, 2 * s, 5 * s},
        {white, W - 6 * s - m, H - 7 * s - m, s, s},
        {white, W - 4 * s - m, H - 5 * s - m, 2 * s, 3 * s},
    };
    for (int i = 0; i < console_rect_count; ++i) out[i] = rects[i];
}
