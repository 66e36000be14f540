// The sprites drawn with their quads (vertex and texture-coordinate lists of the screens) show the
// art as drawn in assets/atlas/: upright and unmirrored, the emblem's halves mirror images.
#include "pixel_source.h"
#include "shape_source.h"
#include "sprite_sampler.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr int s = 2;  // ui_scale at which one label texel is one screen pixel

std::string read_source(const char* name)
{
    std::ifstream file(std::string(ATLAS_SOURCE_DIR) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

Canvas source_picture(const char* name)
{
    PixelSource source;
    std::string error;
    EXPECT_TRUE(parse_pixel_source(read_source(name), name, source, error)) << error;
    EXPECT_EQ(source.pictures.size(), 1u) << name;
    return source.pictures.empty() ? Canvas() : source.pictures[0];
}

Canvas source_logo()
{
    Canvas logo;
    std::string error;
    EXPECT_TRUE(render_shape_source(read_source("logo.txt"), "logo.txt", logo, error)) << error;
    return logo;
}

// The screen picture must be the source picture enlarged to the screen size (whole factors).
void expect_shows(const Canvas& screen, const Canvas& art, const char* name)
{
    ASSERT_GT(art.width, 0) << name;
    int wrong = 0;
    for (int y = 0; y < screen.height; ++y)
        for (int x = 0; x < screen.width; ++x)
            wrong += !(screen.at(x, y) == art.at(x * art.width / screen.width, y * art.height / screen.height));
    EXPECT_EQ(wrong, 0) << name << ": " << wrong << " of " << screen.width * screen.height
                        << " screen pixels differ from the art as drawn";
}

TEST(AtlasSprites, SkullLogoAndLabelAreUprightAndUnmirrored)
{
    // Quads as the screens list them; texture coordinates in texels of the 256 grid.
    const int k = 24 * s, lw = 106 * s, lh = 35 * s;
    const SpriteVertex skull[4] = {{k, 0, 12, 256}, {0, 0, 0, 256}, {0, k, 0, 244}, {k, k, 12, 244}};
    const SpriteVertex logo[4] = {{lw, 0, 256, 35}, {0, 0, 150, 35}, {0, lh, 150, 0}, {lw, lh, 256, 0}};
    // The label quad, relative to the console margin.
    const SpriteVertex label[4] = {
        {33 * s, 9 * s, 256, 248}, {33 * s, s, 256, 256}, {s, s, 192, 256}, {s, 9 * s, 192, 248}};

    Canvas skull_screen(k, k), logo_screen(lw, lh), label_field(33 * s, 9 * s);
    draw_sprite_quad(skull_screen, skull);
    draw_sprite_quad(logo_screen, logo);
    draw_sprite_quad(label_field, label);
    Canvas label_screen(32 * s, 8 * s);
    for (int y = 0; y < label_screen.height; ++y)
        for (int x = 0; x < label_screen.width; ++x) label_screen.at(x, y) = label_field.at(x + s, y + s);

    expect_shows(skull_screen, source_picture("skull.txt"), "skull");
    expect_shows(logo_screen, source_logo(), "logo");
    expect_shows(label_screen, source_picture("label.txt"), "label");

    // The skull is not left-right symmetric, so showing the art as drawn also rules out a mirror.
    Canvas art = source_picture("skull.txt");
    bool symmetric = true;
    for (int y = 0; y < art.height; ++y)
        for (int x = 0; x < art.width; ++x) symmetric &= art.at(x, y) == art.at(art.width - 1 - x, y);
    EXPECT_FALSE(symmetric) << "a symmetric skull cannot show whether it is mirrored";
}

TEST(AtlasSprites, EmblemHalvesMirrorEachOtherAndMeetInTheMiddle)
{
    const int ew = 52 * s, eh = 46 * s, half = ew / 2;
    const SpriteVertex right[4] = {{half, eh, 26, 0}, {ew, eh, 0, 0}, {ew, 0, 0, 46}, {half, 0, 26, 46}};
    const SpriteVertex left[4] = {{0, eh, 0, 0}, {half, eh, 26, 0}, {half, 0, 26, 46}, {0, 0, 0, 46}};
    Canvas emblem(ew, eh);
    draw_sprite_quad(emblem, right);
    draw_sprite_quad(emblem, left);

    Canvas left_half(half, eh);
    for (int y = 0; y < eh; ++y)
        for (int x = 0; x < half; ++x) left_half.at(x, y) = emblem.at(x, y);
    expect_shows(left_half, source_picture("stroke.txt"), "left half of the emblem");

    int unmatched = 0, joined_rows = 0;
    for (int y = 0; y < eh; ++y) {
        for (int x = 0; x < half; ++x) unmatched += !(emblem.at(x, y) == emblem.at(ew - 1 - x, y));
        joined_rows += emblem.at(half - 1, y) == Rgb{255, 255, 255};
    }
    EXPECT_EQ(unmatched, 0) << "the right half is not the left half mirrored";
    // White body on both sides of the seam: the halves join into one shape.
    EXPECT_GT(joined_rows, 0);
}

}  // namespace
