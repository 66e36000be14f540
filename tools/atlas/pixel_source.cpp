/*
 * Turns pixel-art text into glyph and picture canvases in a single forward pass. The directive
 * loop and the row reader draw from one LineReader, so a block's pixel rows are used up before the
 * loop looks for the next directive, and error messages carry the number of the line last read.
 * The palette lives for one call and is consulted as rows are read, so redefining a character
 * affects later blocks but not earlier ones. Parsing stops at the first error, and whatever was
 * stored in the result by then stays there.
 */
#include "pixel_source.h"

#include <cstdlib>
#include <sstream>

namespace {

struct LineReader {
    std::istringstream stream;
    int line_number = 0;

    explicit LineReader(const std::string& text) : stream(text) {}

    bool next(std::string& line)
    {
        if (!std::getline(stream, line)) return false;
        ++line_number;
        // Files with CRLF line ends would otherwise give rows one character too wide for the exact
        // width check.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
    }
};

bool is_comment_or_blank(const std::string& line)
{
    size_t first = line.find_first_not_of(" \t");
    return first == std::string::npos || line[first] == ';';
}

bool parse_int(const std::string& word, int& value)
{
    if (word.empty()) return false;
    char* end = nullptr;
    long parsed = std::strtol(word.c_str(), &end, 10);
    // A word such as "12x" stops the conversion early and is refused. strtol saturates on
    // overflow, so huge numbers fall outside the range too, and the cast to int cannot lose
    // digits.
    if (*end != '\0' || parsed < -100000 || parsed > 100000) return false;
    value = static_cast<int>(parsed);
    return true;
}

bool parse_hex_colour(const std::string& word, Rgb& colour)
{
    if (word.size() != 6) return false;
    char* end = nullptr;
    unsigned long value = std::strtoul(word.c_str(), &end, 16);
    if (*end != '\0') return false;
    // The casts keep the low eight bits of each shifted value: "ff8000" gives 255, 128, 0.
    colour = Rgb{static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    return true;
}

}  // namespace

bool parse_pixel_source(const std::string& text, const std::string& file_name, PixelSource& out,
                        std::string& error)
{
    LineReader reader(text);
    std::map<char, Rgb> palette{{'.', Rgb{0, 0, 0}}, {'#', Rgb{255, 255, 255}}};
    auto fail = [&](const std::string& what) {
        error = file_name + ":" + std::to_string(reader.line_number) + ": " + what;
        return false;
    };
    auto read_rows = [&](int width, int height, Canvas& canvas) {
        canvas = Canvas(width, height);
        std::string row;
        for (int y = 0; y < height; ++y) {
            // Rows bypass the comment test, so inside a block a line starting with ';' is pixel
            // data and a blank line is a row of the wrong width.
            if (!reader.next(row)) return fail("file ends inside a " + std::to_string(width) + " x " +
                                               std::to_string(height) + " block");
            if (static_cast<int>(row.size()) != width)
                return fail("row has " + std::to_string(row.size()) + " pixels, expected " + std::to_string(width));
            for (int x = 0; x < width; ++x) {
                auto colour = palette.find(row[x]);
                if (colour == palette.end()) return fail(std::string("undefined pixel character '") + row[x] + "'");
                canvas.at(x, y) = colour->second;
            }
        }
        return true;
    };

    std::string line;
    while (reader.next(line)) {
        if (is_comment_or_blank(line)) continue;
        std::istringstream words(line);
        std::string keyword, a, b;
        words >> keyword >> a >> b;
        if (keyword == "colour") {
            Rgb colour;
            if (a.size() != 1 || !parse_hex_colour(b, colour)) return fail("expected: colour <character> <rrggbb>");
            // Overwrites an earlier meaning, including the predefined '.' and '#'.
            palette[a[0]] = colour;
        } else if (keyword == "glyph_size") {
            int w = 0, h = 0;
            if (!parse_int(a, w) || !parse_int(b, h) || w <= 0 || h <= 0) return fail("expected: glyph_size <w> <h>");
            out.glyph_width = w;
            out.glyph_height = h;
        } else if (keyword == "glyph") {
            int code = 0;
            if (!parse_int(a, code) || code < 0 || code > 255) return fail("expected: glyph <code 0..255>");
            // Accepted sizes are positive, so the default width of zero means that no glyph_size
            // line has come yet.
            if (out.glyph_width == 0) return fail("glyph before glyph_size");
            // This test has to come before glyphs[code] below, which creates the entry it looks
            // for.
            if (out.glyphs.count(code)) return fail("glyph " + std::to_string(code) + " defined twice");
            if (!read_rows(out.glyph_width, out.glyph_height, out.glyphs[code])) return false;
        } else if (keyword == "picture") {
            int w = 0, h = 0;
            if (!parse_int(a, w) || !parse_int(b, h) || w <= 0 || h <= 0) return fail("expected: picture <w> <h>");
            out.pictures.emplace_back();
            if (!read_rows(w, h, out.pictures.back())) return false;
        } else {
            return fail("unknown directive '" + keyword + "'");
        }
    }
    return true;
}
