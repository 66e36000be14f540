/*
 * Rasterises a fixed-size picture in software from the embedded atlas bytes. The text helpers and
 * the sprite code build quads whose vertices pair screen pixels with atlas texels, and draw_quad
 * samples and blends them into the canvas. Filled rectangles overwrite what is there, while quads
 * add light to it, so backgrounds have to be painted before the text that lies on them. Screen y
 * runs downward but t runs upward through the picture, which is why the quads give their upper
 * edge the larger t.
 */
#include "preview.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

struct Colour {
    float r, g, b;
};

enum class Blend { add, sprite };  // (GL_ONE, GL_ONE) and (GL_SRC_COLOR, GL_SRC_ALPHA)

struct Sampler {
    const unsigned char* bytes;

    // Nearest texel at texture coordinates given in texels of the 256 grid (t = 0 is the first
    // stored row), clamped to the edge.
    Colour texel(float s, float t) const
    {
        int x = std::clamp(static_cast<int>(std::floor(s)), 0, 255);
        int row = std::clamp(static_cast<int>(std::floor(t)), 0, 255);
        // Rows are 256 texels of three bytes without padding, stored blue, green, red; the return
        // below puts them back in red, green, blue order.
        const unsigned char* p = bytes + (static_cast<size_t>(row) * 256 + x) * 3;
        return {p[2] / 255.0f, p[1] / 255.0f, p[0] / 255.0f};
    }
};

struct Vertex {
    float x, y;  // screen pixels, y downward
    float s, t;  // texels
};

// Draws an axis-aligned screen quad given as four vertices in any order, interpolating the texture
// coordinates bilinearly between its corners (exact for the rectangles the screens draw).
void draw_quad(Canvas& screen, const Sampler& atlas, const Vertex (&v)[4], Colour tint, Blend blend)
{
    float x0 = v[0].x, x1 = v[0].x, y0 = v[0].y, y1 = v[0].y;
    for (const Vertex& p : v) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    // Exact float comparison works here because the bounds are copies of vertex coordinates. If no
    // vertex sits on the requested corner, the first one stands in.
    auto corner = [&](float x, float y) -> const Vertex& {
        for (const Vertex& p : v)
            if (p.x == x && p.y == y) return p;
        return v[0];
    };
    const Vertex &tl = corner(x0, y0), &tr = corner(x1, y0), &bl = corner(x0, y1), &br = corner(x1, y1);
    // Starts at the first pixel whose centre is not above the quad: y0 = 10.5 gives row 10, y0 =
    // 10.6 gives row 11. Together with the break at y1 this makes the range half open, so quads
    // sharing an edge do not both add to the same pixels. A quad of zero width or height breaks
    // out before the divisions below.
    for (int py = std::max(0, static_cast<int>(std::ceil(y0 - 0.5f))); py < screen.height; ++py) {
        float cy = py + 0.5f;
        if (cy >= y1) break;
        for (int px = std::max(0, static_cast<int>(std::ceil(x0 - 0.5f))); px < screen.width; ++px) {
            float cx = px + 0.5f;
            if (cx >= x1) break;
            float u = (cx - x0) / (x1 - x0), w = (cy - y0) / (y1 - y0);
            float s = (1 - w) * ((1 - u) * tl.s + u * tr.s) + w * ((1 - u) * bl.s + u * br.s);
            float t = (1 - w) * ((1 - u) * tl.t + u * tr.t) + w * ((1 - u) * bl.t + u * br.t);
            Colour c = atlas.texel(s, t);
            c = {c.r * tint.r, c.g * tint.g, c.b * tint.b};
            // GL_SRC_COLOR as source factor multiplies the colour by itself, after tinting, so 0.5
            // contributes 0.25. The destination is kept in full, which corresponds to GL_SRC_ALPHA
            // with an alpha of one.
            if (blend == Blend::sprite) c = {c.r * c.r, c.g * c.g, c.b * c.b};
            Rgb& d = screen.at(px, py);
            auto add = [](uint8_t dst, float src) {
                // Saturates instead of wrapping: 200 plus a source of 0.5 is 200 + 128, stored as
                // 255.
                return static_cast<uint8_t>(std::min(255.0f, dst + std::round(src * 255.0f)));
            };
            d = Rgb{add(d.r, c.r), add(d.g, c.g), add(d.b, c.b)};
        }
    }
}

void fill_rect(Canvas& screen, int x, int y, int w, int h, Colour c)
{
    Rgb rgb{static_cast<uint8_t>(c.r * 255), static_cast<uint8_t>(c.g * 255), static_cast<uint8_t>(c.b * 255)};
    // The limits clip the rectangle to the canvas, so callers may pass one that reaches past its
    // edges.
    for (int py = std::max(0, y); py < std::min(screen.height, y + h); ++py)
        for (int px = std::max(0, x); px < std::min(screen.width, x + w); ++px) screen.at(px, py) = rgb;
}

constexpr Colour white{1, 1, 1};
constexpr Colour console_color{0.21875f, 0.1875f, 0.25f};

// Console text: 4 s x 8 s quads centred on the pen, sampling the 8 x 8 console cells.
void draw_console_text(Canvas& screen, const Sampler& atlas, int s, int left, int first_line_y, const char* text)
{
    int column = 0, line = 0;
    for (const char* p = text; *p; ++p) {
        auto ch = static_cast<unsigned char>(*p);
        if (ch == '\n') {
            column = 0, ++line;
            continue;
        }
        // Counting before drawing puts the first character's centre one pitch right of left, and
        // lets skipped spaces still take up a column.
        ++column;
        if (ch <= 32) continue;
        float cx = static_cast<float>(left + column * 4 * s), cy = static_cast<float>(first_line_y + line * 8 * s);
        // Cells are 16 to a row, with the rows going down from t = 128. 'A' (65) is column 1, row
        // 4: s 8 to 16, t 88 to 96.
        float s0 = (ch % 16) * 8.0f, t1 = 128.0f - (ch / 16) * 8.0f, s1 = s0 + 8, t0 = t1 - 8;
        float hw = 2.0f * s, hh = 4.0f * s;
        // Character 126 is drawn as a dim block colour, about 0.25, 0.19, 0.19, which is added to
        // the background like other text.
        Colour tint = ch == 126 ? Colour{(0.21875f + 64) / 256, (0.1875f + 48) / 256, (0.25f + 48) / 256} : white;
        Vertex quad[4] = {{cx + hw, cy + hh, s1, t0}, {cx + hw, cy - hh, s1, t1}, {cx - hw, cy - hh, s0, t1},
                          {cx - hw, cy + hh, s0, t0}};
        draw_quad(screen, atlas, quad, tint, Blend::add);
    }
}

// Big-font text: square quads of 2 half extents on a pitch of step, each sampling the 10 x 10
// texels that start half a texel left of the 9 x 10 cell.
void draw_big_text(Canvas& screen, const Sampler& atlas, float half, float step, int x, int y, Colour tint,
                   const char* text)
{
    int column = 0, line = 0;
    for (const char* p = text; *p; ++p) {
        auto ch = static_cast<unsigned char>(*p);
        if (ch == '\n') {
            column = 0, ++line;
            continue;
        }
        ++column;
        if (ch <= 32) continue;
        // The quad is 2 * half wide but advances by step. With half = 5 s and step = 8 s,
        // neighbours overlap by 2 s pixels, where their light adds up.
        float cx = x + column * step, cy = y + line * step;
        // 'A' (65) is column 1, row 4: s 8.5 to 18.5, t 206 to 216.
        float s0 = (ch % 16) * 9.0f - 0.5f, s1 = s0 + 10, t1 = 256.0f - (ch / 16) * 10.0f, t0 = t1 - 10;
        Vertex quad[4] = {{cx + half, cy + half, s1, t0}, {cx + half, cy - half, s1, t1},
                          {cx - half, cy - half, s0, t1}, {cx - half, cy + half, s0, t0}};
        draw_quad(screen, atlas, quad, tint, Blend::add);
    }
}

}  // namespace

Canvas render_preview(const unsigned char* atlas_bytes, int s)
{
    const int width = 1280, height = 720;
    Canvas screen(width, height);
    Sampler atlas{atlas_bytes};
    // The layout mixes multiples of s with fixed pixel positions on a fixed canvas. At s = 3 the
    // margin is 60 and the console window covers x 60 to 640, y 60 to 660.
    int m = 20 * s;

    // Console window: white title bar with the label field, text on the console colour.
    fill_rect(screen, m, m, width / 2 - m, height - 2 * m, console_color);
    fill_rect(screen, m, m, width / 2 - m, 10 * s, white);
    // The field has to be cut out of the white bar first, since adding light to white would leave
    // the label invisible.
    fill_rect(screen, m + s, m + s, 32 * s, 8 * s, console_color);
    {
        float lx0 = static_cast<float>(m + s), lx1 = static_cast<float>(m + 33 * s);
        float ly0 = static_cast<float>(m + s), ly1 = static_cast<float>(m + 9 * s);
        // The label's 64 x 8 texels go onto 32 s x 8 s pixels, so it is squeezed to half width: at
        // s = 3 a texel is 1.5 pixels wide and 3 high.
        Vertex label[4] = {{lx1, ly1, 256, 248}, {lx1, ly0, 256, 256}, {lx0, ly0, 192, 256}, {lx0, ly1, 192, 248}};
        draw_quad(screen, atlas, label, white, Blend::add);
    }
    draw_console_text(screen, atlas, s, m + 2 * s, m + 15 * s,
                      "\n QUILLMOTH SYSTEMS ^ 1987\n All rights reserved.\n QuillmothDOS release 2.04\n\n"
                      "The quick brown fox jumps over the lazy dog\n"
                      "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG\n"
                      "0123456789 !\"#$%&'()*+,-./:;<=>?@\n"
                      "[\\]^_`{|}~\x7f abcdefghijklmnopqrstuvwxyz\n"
                      "    ____  _       __\n"
                      "   / __ \\| |     / /\n"
                      "  / / / /| | /| / /\n"
                      " / /_/ / | |/ |/ /\n"
                      "/_____/  |__/|__/\n"
                      "\n  greetings to elites :: 1.2.3 >\n"
                      "\n 1>_\x7e");

    // Debug overlay style: 10 s quads, 8 s pitch, half intensity.
    draw_big_text(screen, atlas, 5.0f * s, 8.0f * s, width / 2, 20 * s, Colour{0.5f, 0.5f, 0.5f},
                  "screen=01:16\nwidth=1280\nratio=3x\nfps=59.9\ngap=-0.013\n"
                  "abcdefghijklm\nnopqrstuvwxyz\n0123456789\n!'()*+,-./:<=>?[\\]_");
    // Large like the 3D text, full white.
    draw_big_text(screen, atlas, 14.0f, 28.0f, width / 2, 430, white, "driftwane\nwe are back!");

    // Sprites: logo, skull and the emblem's two halves, with their quads and tints.
    int lw = 106 * s, lh = 35 * s, lx = width / 2 + 20, ly = 600;
    // 106 x 35 texels at s pixels per texel. At s = 3 the logo ends at y = 705, just inside the
    // 720 rows.
    Vertex logo[4] = {{float(lx + lw), float(ly), 256, 35}, {float(lx), float(ly), 150, 35},
                      {float(lx), float(ly + lh), 150, 0}, {float(lx + lw), float(ly + lh), 256, 0}};
    draw_quad(screen, atlas, logo, Colour{0.75f, 0.625f, 0.375f}, Blend::sprite);
    // 12 texels across 24 s pixels, twice the scale of the logo.
    int k = 24 * s, kx = width / 2 + 40, ky = 320;
    Vertex skull[4] = {{float(kx + k), float(ky), 12, 256}, {float(kx), float(ky), 0, 256},
                       {float(kx), float(ky + k), 0, 244}, {float(kx + k), float(ky + k), 12, 244}};
    draw_quad(screen, atlas, skull, Colour{0.75f, 0.5f, 0.0f}, Blend::sprite);
    int ew = 52 * s, eh = 46 * s;
    auto emblem = [&](int ex, int ey) {
        float x0 = float(ex), xm = float(ex + ew / 2), x1 = float(ex + ew), y0 = float(ey), y1 = float(ey + eh);
        // Both halves sample the same 26 x 46 texels. Here s falls from 26 at the middle to 0 at
        // the outer edge, which mirrors the left half.
        Vertex right[4] = {{xm, y1, 26, 0}, {x1, y1, 0, 0}, {x1, y0, 0, 46}, {xm, y0, 26, 46}};
        Vertex left[4] = {{x0, y1, 0, 0}, {xm, y1, 26, 0}, {xm, y0, 26, 46}, {x0, y0, 0, 46}};
        draw_quad(screen, atlas, right, white, Blend::sprite);
        draw_quad(screen, atlas, left, white, Blend::sprite);
    };
    // Leaves room for the lower right emblem, which sits half a width further right: at s = 3, ex
    // is 1026 and that emblem ends at 1260, 20 pixels from the edge.
    int ex = width - 20 - 3 * ew / 2, ey = 300;
    emblem(ex, ey);
    emblem(ex - ew / 2, ey + eh);
    emblem(ex + ew / 2, ey + eh);
    return screen;
}
