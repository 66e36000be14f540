/*
 * Builds the atlas from five pixel sources and one shape source, each read whole, parsed, checked
 * for size and then copied to its fixed place. The size checks come before the copying because
 * blit does not clip. build_atlas stops at the first failure, so error describes that one and the
 * atlas may be left partly drawn.
 */
#include "atlas_compose.h"

#include "pixel_source.h"
#include "shape_source.h"

#include <fstream>
#include <sstream>

namespace {

// Binary mode passes line endings on unchanged. An empty file counts as read and gives an empty
// text.
bool read_file(const std::string& path, std::string& text, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = path + ": cannot be read";
        return false;
    }
    std::ostringstream buffer;
    buffer << file.rdbuf();
    text = buffer.str();
    return true;
}

bool load_pixels(const std::string& dir, const char* name, PixelSource& source, std::string& error)
{
    std::string text;
    // The parser runs only if the file was read, so a read error is kept.
    return read_file(dir + "/" + name, text, error) && parse_pixel_source(text, name, source, error);
}

bool place_font(const PixelSource& font, const char* name, int glyph_size, int cell_width, int cell_height,
                int top, int offset, Canvas& atlas, std::string& error)
{
    if (font.glyph_width != glyph_size || font.glyph_height != glyph_size) {
        error = std::string(name) + ": glyph_size must be " + std::to_string(glyph_size) + " " +
                std::to_string(glyph_size);
        return false;
    }
    for (const auto& [code, glyph] : font.glyphs) {
        // Rows 0 and 1 of the 16-column grid belong to codes below 32. In the big font that space
        // holds the skull and the label, which such a glyph could overwrite.
        if (code < first_code || code > last_code) {
            error = std::string(name) + ": glyph " + std::to_string(code) + " is outside the codes 32..127";
            return false;
        }
        // Code 65 is in column 1, row 4: the big font puts it at (10, 41), the console font at (8,
        // 160).
        blit(atlas, glyph, cell_width * (code % 16) + offset, top + cell_height * (code / 16) + offset);
    }
    return true;
}

bool place_picture(const PixelSource& source, const char* name, const AtlasRect& rect, Canvas& atlas,
                   std::string& error)
{
    // The count is tested first, so pictures[0] exists when its size is read.
    if (source.pictures.size() != 1 || source.pictures[0].width != rect.width ||
        source.pictures[0].height != rect.height) {
        error = std::string(name) + ": must hold one picture of " + std::to_string(rect.width) + " x " +
                std::to_string(rect.height);
        return false;
    }
    blit(atlas, source.pictures[0], rect.x, rect.y);
    return true;
}

}  // namespace

bool build_atlas(const std::string& dir, Canvas& atlas, std::string& error)
{
    atlas = Canvas(atlas_size, atlas_size);

    PixelSource console, big, skull, label, stroke;
    if (!load_pixels(dir, "console_font.txt", console, error) ||
        !place_font(console, "console_font.txt", console_cell_size, console_cell_size, console_cell_size,
                    console_font_top, 0, atlas, error))
        return false;
    if (!load_pixels(dir, "big_font.txt", big, error) ||
        !place_font(big, "big_font.txt", big_glyph_size, big_cell_width, big_cell_height, 0, 1, atlas, error))
        return false;
    if (!load_pixels(dir, "skull.txt", skull, error) || !place_picture(skull, "skull.txt", skull_rect, atlas, error))
        return false;
    if (!load_pixels(dir, "label.txt", label, error) || !place_picture(label, "label.txt", label_rect, atlas, error))
        return false;
    if (!load_pixels(dir, "stroke.txt", stroke, error) ||
        !place_picture(stroke, "stroke.txt", stroke_rect, atlas, error))
        return false;

    std::string logo_text;
    Canvas logo;
    if (!read_file(dir + "/logo.txt", logo_text, error) || !render_shape_source(logo_text, "logo.txt", logo, error))
        return false;
    // The logo's rectangle ends exactly at the atlas's right and bottom edges, so a larger picture
    // would not fit. The message repeats the size in logo_rect and has to change with it.
    if (logo.width != logo_rect.width || logo.height != logo_rect.height) {
        error = "logo.txt: size must be 106 35";
        return false;
    }
    blit(atlas, logo, logo_rect.x, logo_rect.y);
    return true;
}
