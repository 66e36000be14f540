/*
 * Checks the pure arithmetic that turns a window size into pixel positions and sizes. Two full
 * sets of metrics pin the values at scales 3 and 2, and the tables after them probe the places
 * where a scale or a rounding changes. No platform fake is needed, as each result is read straight
 * from the returned struct.
 */
#include <gtest/gtest.h>

#include "gl/shell_state.h"

namespace {

struct LayoutCase {
    int width, height;
    ScreenLayout expected;  // only the fields set below are compared
};

// Sizes grow with the scale and are then centred: the logo is 106 * 3 = 318 wide, which puts its
// left edge at (1280 - 318) / 2 = 481.
TEST(app_layout, metrics_at_720p_and_450p) {
    const ScreenLayout a = compute_screen_layout(1280, 720);
    EXPECT_EQ(a.ui_scale, 3);
    EXPECT_EQ(a.logo_width, 318);
    EXPECT_EQ(a.logo_height, 105);
    EXPECT_EQ(a.logo_x, 481);
    EXPECT_EQ(a.emblem_width, 156);
    EXPECT_EQ(a.emblem_height, 138);
    EXPECT_EQ(a.emblem_x, 562);
    EXPECT_EQ(a.emblem_y, (720 - 276) / 2 - 54);
    EXPECT_EQ(a.bar_width, 39);
    EXPECT_EQ(a.bar_height, 282);
    EXPECT_EQ(a.bars_x, 484);
    EXPECT_EQ(a.bars_y, a.emblem_y);
    EXPECT_EQ(a.skull_size, 72);
    EXPECT_EQ(a.skull_x, 604);
    EXPECT_EQ(a.skull_y, 288);
    EXPECT_EQ(a.glyph_half_width, 6);
    EXPECT_EQ(a.glyph_half_height, 12);
    EXPECT_EQ(a.console_margin, 60);
    EXPECT_EQ(a.overlay_glyph_half, 15);
    EXPECT_EQ(a.overlay_x, 36);
    EXPECT_EQ(a.overlay_y, 60);
    EXPECT_EQ(a.band_height, 7);  // 7.2 rounds to 7
    EXPECT_EQ(a.corner_radius, 72);
    EXPECT_EQ(a.triangle_size, 156);

    const ScreenLayout b = compute_screen_layout(800, 450);
    EXPECT_EQ(b.ui_scale, 2);
    EXPECT_EQ(b.logo_width, 212);
    EXPECT_EQ(b.logo_x, 294);
    EXPECT_EQ(b.emblem_width, 104);
    EXPECT_EQ(b.emblem_y, (450 - 184) / 2 - 36);
    EXPECT_EQ(b.bar_width, 26);
    EXPECT_EQ(b.bar_height, 188);
    EXPECT_EQ(b.bars_x, 296);
    EXPECT_EQ(b.band_height, 4);  // 4.5 rounds to even
    EXPECT_EQ(b.corner_radius, 48);
}

// One step per 400 x 225, whichever side gives fewer, never below 1.
TEST(app_layout, scale_follows_the_shorter_side) {
    // Both quotients are rounded down and the smaller one wins: 800 x 449 gives 2 and 1, so 1,
    // while 3840 x 1080 gives 9 and 4, so 4.
    const struct { int width, height, scale; } cases[] = {
        {362, 220, 1},   {400, 225, 1},   {640, 360, 1},   {799, 449, 1},   {800, 449, 1},   {800, 450, 2},
        {1199, 674, 2},  {1200, 674, 2},  {1200, 675, 3},  {1280, 720, 3},  {1280, 1024, 3}, {1600, 900, 4},
        {1920, 1080, 4}, {1920, 800, 3},  {3840, 1080, 4}, {3840, 2160, 9},
    };
    for (const auto& c : cases)
        EXPECT_EQ(compute_screen_layout(c.width, c.height).ui_scale, c.scale) << c.width << "x" << c.height;
}

// The debug overlay keeps scale 2 in a small window from a height of 300, where its lines fit.
TEST(app_layout, overlay_scale_is_at_least_two_where_it_fits) {
    const struct { int width, height, scale; } cases[] = {
        {362, 220, 1}, {400, 299, 1}, {400, 300, 2}, {640, 360, 2}, {800, 450, 2}, {1280, 720, 3}, {1920, 1080, 4},
    };
    for (const auto& c : cases) {
        const ScreenLayout m = compute_screen_layout(c.width, c.height);
        EXPECT_EQ(m.overlay_scale, c.scale) << c.width << "x" << c.height;
        // These follow the overlay's own scale, not ui_scale: at 640 x 360 ui_scale is 1, yet the
        // half glyph is 10 and y is 40.
        EXPECT_EQ(m.overlay_glyph_half, 5 * c.scale);
        EXPECT_EQ(m.overlay_y, 20 * c.scale);
    }
}

TEST(app_layout, band_height_rounds_to_nearest) {
    // The band is a hundredth of the height, so 1080 gives 10.8 and then 11. The tie at 750 goes
    // to the even 8, just as 450 goes to 4 above.
    const struct { int height, band; } cases[] = {{720, 7}, {1080, 11}, {225, 2}, {750, 8}, {449, 4}};
    for (const auto& c : cases) EXPECT_EQ(compute_screen_layout(1280, c.height).band_height, c.band) << c.height;
}

}  // namespace
