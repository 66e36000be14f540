/*
 * Reads drawing directives into a list of shapes, then renders the list into a grey canvas by
 * testing sample points. Offset and slant are running state copied into a shape when its line is
 * read, so they affect later shapes only. Size and sample count are applied after the last line,
 * so their final values hold for the whole picture. The argument checks made while parsing are
 * what the hit tests in Shape rely on, and the canvas is not assigned until the text has parsed
 * without error.
 */
#include "shape_source.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace {

enum class ShapeKind { rect, rrect, ellipse, poly };

struct Shape {
    bool fill = true;
    ShapeKind kind = ShapeKind::rect;
    // Meaning depends on kind: two corners for rect, the same plus a radius for rrect, centre and
    // radii for ellipse, x y pairs for poly.
    std::vector<double> values;  // in the shape's own upright coordinates
    double offset_x = 0, offset_y = 0, slant = 0, slant_base = 0;

    bool contains(double px, double py) const
    {
        // Undo the placement: the shape leans by slant pixels per pixel above slant_base.
        double x = px - offset_x - slant * (slant_base - py);
        // The slant above uses the picture's y, before the offset is removed. With slant 0.25 and
        // base 20, a sample at y = 12 is moved 2 pixels left before testing, so the shape appears
        // 2 pixels further right there.
        double y = py - offset_y;
        switch (kind) {
        case ShapeKind::rect:
            // The right and lower edges are excluded, so rectangles that share an edge never both
            // claim a sample on it.
            return x >= values[0] && x < values[2] && y >= values[1] && y < values[3];
        case ShapeKind::rrect: {
            double r = values[4];
            if (!(x >= values[0] && x < values[2] && y >= values[1] && y < values[3])) return false;
            // Finds the nearest point of the rectangle shrunk by r. Away from the corners the
            // distance to it is at most r anyway; near a corner it becomes a circle test. For 0 0
            // 10 6 with r = 2, the point (1, 1) is nearest to (2, 2), squared distance 2, inside;
            // (0.25, 0.25) gives 6.125, more than 4, outside.
            double cx = std::clamp(x, values[0] + r, values[2] - r);
            double cy = std::clamp(y, values[1] + r, values[3] - r);
            return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
        }
        case ShapeKind::ellipse: {
            double dx = (x - values[0]) / values[2], dy = (y - values[1]) / values[3];
            return dx * dx + dy * dy <= 1.0;
        }
        case ShapeKind::poly: {
            bool inside = false;
            size_t n = values.size() / 2;
            // j starts at the last vertex, so the edge closing the polygon is tested without
            // repeating the first point in the file.
            for (size_t i = 0, j = n - 1; i < n; j = i++) {
                double xi = values[2 * i], yi = values[2 * i + 1], xj = values[2 * j], yj = values[2 * j + 1];
                // Counts crossings of a ray going right. The two comparisons with y differ only
                // for an edge that spans it, so horizontal edges are skipped before the division
                // by yj - yi.
                if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
            }
            return inside;
        }
        }
        return false;
    }
};

bool parse_number(const std::string& word, double& value)
{
    if (word.empty()) return false;
    char* end = nullptr;
    value = std::strtod(word.c_str(), &end);
    // Infinities and NaN are refused because they would slip through or upset the range checks
    // made on the numbers later.
    return *end == '\0' && std::isfinite(value);
}

}  // namespace

bool render_shape_source(const std::string& text, const std::string& file_name, Canvas& out, std::string& error)
{
    std::istringstream stream(text);
    std::string line;
    int line_number = 0;
    auto fail = [&](const std::string& what) {
        error = file_name + ":" + std::to_string(line_number) + ": " + what;
        return false;
    };

    int width = 0, height = 0, samples = 8;
    double offset_x = 0, offset_y = 0, slant = 0, slant_base = 0;
    std::vector<Shape> shapes;

    while (std::getline(stream, line)) {
        ++line_number;
        size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == ';') continue;
        std::istringstream words(line);
        std::string keyword;
        words >> keyword;
        std::vector<double> numbers;
        std::string kind_word;
        // The shape name has to be taken off first, as every word after it is parsed as a number.
        // That happens before the keyword is checked, so an unknown directive with a word argument
        // is reported as a bad number.
        if (keyword == "fill" || keyword == "cut") words >> kind_word;
        for (std::string word; words >> word;) {
            double value = 0;
            if (!parse_number(word, value)) return fail("'" + word + "' is not a number");
            numbers.push_back(value);
        }
        if (keyword == "size") {
            if (numbers.size() != 2 || numbers[0] < 1 || numbers[1] < 1 || numbers[0] > 4096 || numbers[1] > 4096)
                return fail("expected: size <w> <h>");
            // Fractions are dropped: a width of 10.7 becomes 10. The lower bound of 1 keeps the
            // result from being zero, which stands for "no size yet".
            width = static_cast<int>(numbers[0]);
            height = static_cast<int>(numbers[1]);
        } else if (keyword == "samples") {
            if (numbers.size() != 1 || numbers[0] < 1 || numbers[0] > 64) return fail("expected: samples <1..64>");
            samples = static_cast<int>(numbers[0]);
        } else if (keyword == "offset") {
            if (numbers.size() != 2) return fail("expected: offset <dx> <dy>");
            offset_x = numbers[0];
            offset_y = numbers[1];
        } else if (keyword == "slant") {
            if (numbers.size() != 2) return fail("expected: slant <k> <base_y>");
            slant = numbers[0];
            slant_base = numbers[1];
        } else if (keyword == "fill" || keyword == "cut") {
            if (width == 0) return fail("shape before size");
            Shape shape;
            shape.fill = keyword == "fill";
            shape.values = numbers;
            shape.offset_x = offset_x;
            shape.offset_y = offset_y;
            shape.slant = slant;
            shape.slant_base = slant_base;
            size_t wanted = 0;
            if (kind_word == "rect") shape.kind = ShapeKind::rect, wanted = 4;
            else if (kind_word == "rrect") shape.kind = ShapeKind::rrect, wanted = 5;
            else if (kind_word == "ellipse") shape.kind = ShapeKind::ellipse, wanted = 4;
            else if (kind_word == "poly") shape.kind = ShapeKind::poly;
            else return fail("unknown shape '" + kind_word + "'");
            if (shape.kind == ShapeKind::poly) {
                if (numbers.size() < 6 || numbers.size() % 2 != 0) return fail("a poly needs three or more x y pairs");
            } else if (numbers.size() != wanted) {
                return fail(kind_word + " needs " + std::to_string(wanted) + " numbers");
            }
            if (shape.kind == ShapeKind::ellipse && (numbers[2] <= 0 || numbers[3] <= 0))
                return fail("ellipse radii must be positive");
            // Also refuses corners given in reverse order, since the side length is then negative.
            // The clamps in contains need their lower limit not to exceed the upper one.
            if (shape.kind == ShapeKind::rrect && (numbers[4] < 0 || 2 * numbers[4] > numbers[2] - numbers[0] ||
                                                   2 * numbers[4] > numbers[3] - numbers[1]))
                return fail("rrect radius must fit the rectangle");
            shapes.push_back(shape);
        } else {
            return fail("unknown directive '" + keyword + "'");
        }
    }
    if (width == 0) return fail("no size given");

    out = Canvas(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int covered = 0;
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx) {
                    // Samples sit at the centres of a regular grid: with 2 per side they lie at
                    // 0.25 and 0.75 of the pixel.
                    double px = x + (sx + 0.5) / samples, py = y + (sy + 0.5) / samples;
                    bool on = false;
                    // The loop does not stop at the first hit, because the last shape containing
                    // the point decides. A fill, then a cut, then a fill over one point leaves it
                    // covered.
                    for (const Shape& shape : shapes)
                        if (shape.contains(px, py)) on = shape.fill;
                    covered += on;
                }
            // Adding half the divisor rounds to nearest: with 8 x 8 samples, 32 covered give 8192
            // / 64 = 128, and 64 covered give 255.
            auto level = static_cast<uint8_t>((covered * 255 + samples * samples / 2) / (samples * samples));
            out.at(x, y) = Rgb{level, level, level};
        }
    return true;
}
