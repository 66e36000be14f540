/*
 * Turns the embedded atlas bytes, stored bottom row first with blue before red, into canvases the
 * tests can compare. One function copies the whole atlas the right way up; the other works
 * backwards from each screen pixel of a quad to the texel it shows.
 */
#include "sprite_sampler.h"

#include "assets/atlas_image.h"

#include <algorithm>
#include <cmath>

Canvas atlas_as_drawn()
{
    Canvas image(atlas_image_width, atlas_image_height);
    for (int y = 0; y < atlas_image_height; ++y)
        for (int x = 0; x < atlas_image_width; ++x) {
            const unsigned char* p = atlas_image + ((atlas_image_height - 1 - y) * atlas_image_width + x) * 3;
            image.at(x, y) = Rgb{p[2], p[1], p[0]};
        }
    return image;
}

void draw_sprite_quad(Canvas& out, const SpriteVertex (&quad)[4])
{
    int x0 = quad[0].x, x1 = quad[0].x, y0 = quad[0].y, y1 = quad[0].y;
    for (const SpriteVertex& v : quad) {
        x0 = std::min(x0, v.x), x1 = std::max(x1, v.x);
        y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
    }
    auto corner = [&](int x, int y) {
        for (const SpriteVertex& v : quad)
            if (v.x == x && v.y == y) return v;
        return quad[0];
    };
    SpriteVertex tl = corner(x0, y0), tr = corner(x1, y0), bl = corner(x0, y1), br = corner(x1, y1);
    for (int py = y0; py < y1; ++py)
        for (int px = x0; px < x1; ++px) {
            // The half samples at the pixel centre, off the texel edges. With 48 pixels over 12
            // texels, pixel 0 gives s = 0.125, column 0; with t running from 256 down, the top row
            // gives 255.875, row 255.
            float u = (px + 0.5f - x0) / (x1 - x0), w = (py + 0.5f - y0) / (y1 - y0);
            float s = (1 - w) * ((1 - u) * tl.s + u * tr.s) + w * ((1 - u) * bl.s + u * br.s);
            float t = (1 - w) * ((1 - u) * tl.t + u * tr.t) + w * ((1 - u) * bl.t + u * br.t);
            // Keeps a coordinate on or past the atlas edge inside the array.
            int column = std::clamp(static_cast<int>(std::floor(s)), 0, atlas_image_width - 1);
            int row = std::clamp(static_cast<int>(std::floor(t)), 0, atlas_image_height - 1);
            const unsigned char* p = atlas_image + (row * atlas_image_width + column) * 3;
            out.at(px, py) = Rgb{p[2], p[1], p[0]};
        }
}
