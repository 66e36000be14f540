// The readers of the atlas art: what they accept, how they report mistakes, how shapes are
// anti-aliased, and the embedded byte order.
#include "atlas_compose.h"
#include "image_output.h"
#include "pixel_source.h"
#include "shape_source.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PixelSource, ReadsGlyphsPicturesAndColours)
{
    // White '#' and black '.' need no colour line, while 'y' has to be defined first. The "\r\n"
    // row checks that the carriage return isn't counted as a fourth pixel. The picture gives its
    // own size and ignores glyph_size.
    const std::string text =
        "; comment\n"
        "colour y e8c000\n"
        "glyph_size 3 2\n"
        "glyph 65 A\n"
        "#.#\r\n"
        ".y.\n"
        "\n"
        "picture 2 1\n"
        "y#\n";
    PixelSource source;
    std::string error;
    ASSERT_TRUE(parse_pixel_source(text, "t.txt", source, error)) << error;
    // This must stop the test on failure, because at(65) throws when the glyph is absent.
    ASSERT_EQ(source.glyphs.count(65), 1u);
    const Canvas& a = source.glyphs.at(65);
    EXPECT_EQ(a.at(0, 0), (Rgb{255, 255, 255}));
    EXPECT_EQ(a.at(1, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(a.at(1, 1), (Rgb{232, 192, 0}));
    ASSERT_EQ(source.pictures.size(), 1u);
    EXPECT_EQ(source.pictures[0].at(0, 0), (Rgb{232, 192, 0}));
    EXPECT_EQ(source.pictures[0].at(1, 0), (Rgb{255, 255, 255}));
}

TEST(PixelSource, ReportsMistakesWithFileAndLine)
{
    // A bad row is reported at its own line and a repeated glyph at its second directive. When the
    // file ends too soon, the last existing line is named: 3 in the second case, not 4.
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"glyph_size 2 2\nglyph 65\n##\n#\n", "t.txt:4: row has 1 pixels, expected 2"},
        {"glyph_size 2 2\nglyph 65\n##\n", "t.txt:3: file ends inside a 2 x 2 block"},
        {"picture 2 1\n#x\n", "t.txt:2: undefined pixel character 'x'"},
        {"glyph 65\n##\n", "t.txt:1: glyph before glyph_size"},
        {"glyph_size 1 1\nglyph 65\n#\nglyph 65\n#\n", "t.txt:4: glyph 65 defined twice"},
        {"colour x 12345\n", "t.txt:1: expected: colour <character> <rrggbb>"},
        {"picture 0 3\n", "t.txt:1: expected: picture <w> <h>"},
        {"draw 1 2\n", "t.txt:1: unknown directive 'draw'"},
    };
    for (const Case& c : cases) {
        // A new source for each case keeps glyphs and colours of one case from changing the
        // outcome of the next.
        PixelSource source;
        std::string error;
        EXPECT_FALSE(parse_pixel_source(c.text, "t.txt", source, error)) << c.text;
        EXPECT_EQ(error, c.message);
    }
}

// Reads red only, which is enough because these shapes are drawn in greys.
int grey(const Canvas& c, int x, int y) { return c.at(x, y).r; }

// With "samples 8" a pixel is tested at 8 x 8 = 64 points, and its grey is the covered share of
// 255. Shapes apply in order, so the cut removes only what was filled before it.
TEST(ShapeSource, GreyLevelIsTheCoveredShareOfEachPixel)
{
    Canvas out;
    std::string error;
    ASSERT_TRUE(render_shape_source("size 4 2\nsamples 8\n"
                                    "fill rect 0 0 2.5 2\n"      // pixel 2 half covered
                                    "cut rect 0 1 1 2\n"         // a hole at (0, 1)
                                    "fill poly 3 0 4 0 4 1\n",   // triangle: half of pixel (3, 0)
                                    "t.txt", out, error))
        << error;
    EXPECT_EQ(grey(out, 0, 0), 255);
    EXPECT_EQ(grey(out, 1, 0), 255);
    // 32 of 64 samples are covered, and 127.5 rounds up to 128.
    EXPECT_EQ(grey(out, 2, 0), 128);
    EXPECT_EQ(grey(out, 0, 1), 0);
    EXPECT_EQ(grey(out, 1, 1), 255);
    // Half the pixel lies under the diagonal; of the 64 samples, 28 lie strictly inside and 8
    // on the edge itself, which the even-odd test may count either way.
    EXPECT_GE(grey(out, 3, 0), 28 * 255 / 64);
    // Integer division makes the bounds 111 and 143, and the added 1 leaves room for a result that
    // was rounded up.
    EXPECT_LE(grey(out, 3, 0), 36 * 255 / 64 + 1);
    EXPECT_EQ(grey(out, 3, 1), 0);
}

// The offset moves the column to x 1 to 2, and the slant adds the height above y = 3. Row 0 has
// its centre at y = 0.5, so it leans by 2.5 and is centred at 1.5 + 2.5 = 4. The top edge reaches
// x = 5, inside the width of 6, so nothing is clipped to upset the average.
TEST(ShapeSource, OffsetAndSlantMoveTheShapesThatFollow)
{
    Canvas out;
    std::string error;
    // A one-pixel column leaning one pixel right per pixel above y = 3.
    ASSERT_TRUE(render_shape_source("size 6 3\noffset 1 0\nslant 1 3\nfill rect 0 0 1 3\n", "t.txt", out, error))
        << error;
    for (int y = 0; y < 3; ++y) {
        int lit_sum = 0, weighted = 0;
        // Weighting each column index by its grey gives the row's centre of light; the 0.5 added
        // below turns a pixel index into a pixel centre.
        for (int x = 0; x < 6; ++x) lit_sum += grey(out, x, y), weighted += grey(out, x, y) * x;
        // An unlit row must stop the test here, since lit_sum is the divisor below.
        ASSERT_GT(lit_sum, 0);
        // Centre of the row: the column's centre 1.5 plus the lean at the row centre.
        EXPECT_NEAR(static_cast<double>(weighted) / lit_sum + 0.5, 1.5 + (3 - (y + 0.5)), 0.1) << "row " << y;
    }
}

TEST(ShapeSource, ReportsMistakesWithFileAndLine)
{
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"fill rect 0 0 1 1\n", "t.txt:1: shape before size"},
        {"size 4 4\nfill rect 0 0 1\n", "t.txt:2: rect needs 4 numbers"},
        {"size 4 4\nfill poly 0 0 1 1\n", "t.txt:2: a poly needs three or more x y pairs"},
        {"size 4 4\nfill star 1 1\n", "t.txt:2: unknown shape 'star'"},
        {"size 4 4\n\nfill rect 0 0 one 1\n", "t.txt:3: 'one' is not a number"},
        {"size 4 4\nfill rrect 0 0 2 2 1.5\n", "t.txt:2: rrect radius must fit the rectangle"},
        {"; nothing\n", "t.txt:1: no size given"},
    };
    for (const Case& c : cases) {
        Canvas out;
        std::string error;
        EXPECT_FALSE(render_shape_source(c.text, "t.txt", out, error)) << c.text;
        EXPECT_EQ(error, c.message);
    }
}

TEST(ImageOutput, EmbeddedBytesAreBottomRowFirstInBlueGreenRed)
{
    // All twelve channel values differ, so any swapped row, column or channel shows up in the
    // bytes.
    Canvas image(2, 2);
    image.at(0, 0) = Rgb{1, 2, 3};  // top left
    image.at(1, 0) = Rgb{4, 5, 6};
    image.at(0, 1) = Rgb{7, 8, 9};  // bottom left
    image.at(1, 1) = Rgb{10, 11, 12};
    // The 6-byte rows follow each other without padding, unlike BMP rows, which would be filled up
    // to 8 bytes.
    const std::vector<unsigned char> expected = {9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4};
    std::vector<unsigned char> bytes = bottom_up_bgr(image);
    EXPECT_EQ(bytes, expected);
    // The way back must undo both the row flip and the channel swap to restore the same pixels.
    Canvas back = from_bottom_up_bgr(bytes.data(), 2, 2);
    EXPECT_EQ(back.pixels, image.pixels);
}

TEST(AtlasCompose, NamesAMissingSourceDirectory)
{
    Canvas atlas;
    std::string error;
    EXPECT_FALSE(build_atlas("/nonexistent-atlas-dir", atlas, error));
    // Searches for the path instead of comparing the whole message, so the wording around it may
    // change.
    EXPECT_NE(error.find("/nonexistent-atlas-dir/console_font.txt"), std::string::npos) << error;
}

}  // namespace
