// The embedded atlas against its layout: size and byte order, where pixels may be, which colours
// each region uses.
#include "assets/atlas_image.h"
#include "sprite_sampler.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

struct Rect {
    int x0, x1, y0, y1;  // end exclusive, y from the top
    bool contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

// The atlas's rectangles (the fonts are handled cell by cell).
constexpr Rect skull{0, 12, 0, 12};
constexpr Rect label{192, 256, 0, 8};
constexpr Rect console_font{0, 128, 144, 192};
constexpr Rect stroke{0, 26, 210, 256};
constexpr Rect logo{150, 256, 221, 256};

// Codes of the big font that carry a glyph: ! ' ( ) * + , - . / 0-9 : < = > ? [ \ ] _ and the
// capitals in the cells of a-z.
bool big_font_has_glyph(int code)
{
    const std::string marks = "!'()*+,-./:<=>?[\\]_";
    return marks.find(static_cast<char>(code)) != std::string::npos || (code >= '0' && code <= '9') ||
           (code >= 'a' && code <= 'z');
}

Rect big_glyph_box(int code)
{
    int x = 9 * (code % 16) + 1, y = 10 * (code / 16) + 1;
    return {x, x + 7, y, y + 7};
}

Rect console_cell(int code)
{
    int x = 8 * (code % 16), y = 128 + 8 * (code / 16);
    return {x, x + 8, y, y + 8};
}

const Canvas& atlas()
{
    static const Canvas image = atlas_as_drawn();
    return image;
}

bool is_black(const Rgb& p) { return p == Rgb{0, 0, 0}; }
bool is_white(const Rgb& p) { return p == Rgb{255, 255, 255}; }
bool is_grey(const Rgb& p) { return p.r == p.g && p.g == p.b; }

int count_in(const Rect& r, const std::function<bool(const Rgb&)>& test)
{
    int n = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) n += test(atlas().at(x, y));
    return n;
}

TEST(AtlasImage, IsStored256By256In24BitsBottomRowFirst)
{
    EXPECT_EQ(atlas_image_width, 256);
    EXPECT_EQ(atlas_image_height, 256);
    EXPECT_EQ(atlas_image_stored_size, 256u * 256u * 3u);
    EXPECT_EQ(static_cast<unsigned>(atlas_image_size), atlas_image_stored_size);
    // The stroke and logo sit at the image's bottom, the label at its top right: the first stored
    // row is the bottom row, so the stroke's bottom row comes first; the label's white bar is in
    // the last stored row (blue, green, red of pixel 192 of it).
    const unsigned char* last_row = atlas_image + 255 * 256 * 3;
    EXPECT_EQ(last_row[192 * 3], 255);
    bool stroke_in_first_row = false;
    for (int x = 0; x < 26; ++x) stroke_in_first_row |= atlas_image[x * 3 + 1] != 0;
    EXPECT_TRUE(stroke_in_first_row) << "the stroke's bottom row should be the first stored row";
}

TEST(AtlasImage, HoldsPixelsOnlyWhereTheLayoutPutsThem)
{
    auto allowed = [](int x, int y) {
        if (skull.contains(x, y) || label.contains(x, y) || console_font.contains(x, y) ||
            stroke.contains(x, y) || logo.contains(x, y))
            return true;
        if (y >= 20 && y < 80 && x < 144) {
            int code = (y / 10) * 16 + x / 9;
            return big_font_has_glyph(code) && big_glyph_box(code).contains(x, y);
        }
        return false;
    };
    int stray = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            if (!allowed(x, y) && !is_black(atlas().at(x, y)) && ++stray <= 5)
                ADD_FAILURE() << "stray pixel at x " << x << ", y " << y;
    EXPECT_EQ(stray, 0);
}

TEST(AtlasImage, EveryFontCellThatShouldCarryAGlyphDoes)
{
    for (int code = 32; code < 128; ++code) {
        int big = count_in(big_glyph_box(code), [](const Rgb& p) { return !is_black(p); });
        EXPECT_EQ(big > 0, big_font_has_glyph(code)) << "big font code " << code;
        int console = count_in(console_cell(code), [](const Rgb& p) { return !is_black(p); });
        EXPECT_EQ(console > 0, code != 32) << "console font code " << code;
    }
}

TEST(AtlasImage, ConsoleCursorBlockAndHookedBarHaveTheirShapes)
{
    EXPECT_EQ(count_in(console_cell(126), is_white), 64) << "the cursor block fills its whole cell";

    // 127: its topmost lit row is a bar; everything below that row hangs from the bar's right end.
    Rect cell = console_cell(127);
    int bar_row = -1, bar_left = 0, bar_right = 0;
    for (int y = cell.y0; y < cell.y1 && bar_row < 0; ++y)
        for (int x = cell.x0; x < cell.x1; ++x)
            if (is_white(atlas().at(x, y))) {
                if (bar_row < 0) bar_row = y, bar_left = x;
                bar_right = x;
            }
    ASSERT_GE(bar_row, 0);
    EXPECT_GE(bar_right - bar_left + 1, 4) << "the bar is at least half a cell long";
    EXPECT_EQ(count_in(Rect{bar_left, bar_right + 1, bar_row, bar_row + 1}, is_white), bar_right - bar_left + 1);
    int below = count_in(Rect{cell.x0, cell.x1, bar_row + 1, cell.y1}, is_white);
    int hook = count_in(Rect{bar_right - 1, bar_right + 1, bar_row + 1, cell.y1}, is_white);
    EXPECT_GT(hook, 0) << "no downward hook";
    EXPECT_EQ(below, hook) << "pixels below the bar away from its right end";
}

TEST(AtlasImage, EachRegionUsesItsColours)
{
    auto black_or_white = [](const Rgb& p) { return is_black(p) || is_white(p); };
    auto grey_between = [](const Rgb& p) { return is_grey(p) && !is_black(p) && !is_white(p); };
    struct Case {
        const char* name;
        Rect rect;
        std::function<bool(const Rgb&)> allowed;
        bool anti_aliased;  // needs grey levels between black and white
    } cases[] = {
        {"console font", console_font, black_or_white, false},
        {"big font", Rect{0, 144, 20, 80}, black_or_white, false},
        {"label", label, black_or_white, false},
        {"skull", skull, is_grey, true},
        {"logo", logo, is_grey, true},
    };
    for (const Case& c : cases) {
        int area = (c.rect.x1 - c.rect.x0) * (c.rect.y1 - c.rect.y0);
        EXPECT_EQ(count_in(c.rect, c.allowed), area) << c.name;
        EXPECT_GT(count_in(c.rect, is_white), 0) << c.name;
        EXPECT_EQ(count_in(c.rect, grey_between) > 0, c.anti_aliased) << c.name;
    }
    // The label is black writing on a white bar: mostly white, some black, and the bar's two ends
    // are white so the writing is framed.
    EXPECT_GT(count_in(label, is_white), 64 * 8 / 2);
    EXPECT_GT(count_in(label, is_black), 0);
    EXPECT_EQ(count_in(Rect{192, 193, 0, 8}, is_white) + count_in(Rect{255, 256, 0, 8}, is_white), 16);
}

TEST(AtlasImage, StrokeIsWhiteInsideAnExactYellowOutline)
{
    const Rgb yellow{232, 192, 0};
    int white = 0, outline = 0;
    for (int y = stroke.y0; y < stroke.y1; ++y)
        for (int x = stroke.x0; x < stroke.x1; ++x) {
            const Rgb& p = atlas().at(x, y);
            ASSERT_TRUE(is_black(p) || is_white(p) || p == yellow)
                << "x " << x << ", y " << y << ": " << int(p.r) << " " << int(p.g) << " " << int(p.b);
            white += is_white(p);
            outline += p == yellow;
            // White never touches black: the outline closes around it.
            if (!is_white(p)) continue;
            const int dx[] = {1, -1, 0, 0}, dy[] = {0, 0, 1, -1};
            for (int k = 0; k < 4; ++k) {
                int nx = x + dx[k], ny = y + dy[k];
                if (stroke.contains(nx, ny) && is_black(atlas().at(nx, ny)))
                    ADD_FAILURE() << "white at x " << x << ", y " << y << " meets black";
            }
        }
    EXPECT_GT(white, 0);
    EXPECT_GT(outline, 0);
}

}  // namespace
