// Reader of the pixel-art text files of assets/atlas/.
//
// A file is a sequence of lines. Blank lines and lines whose first non-blank character is ';' are
// comments. Directives:
//   colour <c> <rrggbb>   the character c stands for that colour from here on ('.' black and
//                         '#' white are predefined)
//   glyph_size <w> <h>    size of the glyphs that follow
//   glyph <code> [label]  the next h lines are the w x h glyph of that character code (the label,
//                         usually the character itself, is only for the reader)
//   picture <w> <h>       the next h lines are a w x h picture
// Pixel rows are taken verbatim: exactly w characters, each one defined by a colour line.
#pragma once

#include "canvas.h"

#include <map>
#include <string>
#include <vector>

struct PixelSource {
    int glyph_width = 0;
    int glyph_height = 0;
    std::map<int, Canvas> glyphs;   // by character code
    std::vector<Canvas> pictures;   // in file order
};

// Parses text (named file_name in messages). On failure returns false and sets error to
// "<file_name>:<line>: <what>".
bool parse_pixel_source(const std::string& text, const std::string& file_name, PixelSource& out,
                        std::string& error);
