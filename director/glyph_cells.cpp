/*
 * Turns a character code into its glyph's texture rectangle, 16 codes to a row, with t falling
 * from row to row.
 */
#include "director/layers.h"

void console_cell_coords(int ch, float out[8]) {
    const float cell = 8.0f / 256.0f;
    const float s0 = static_cast<float>(ch % 16) * cell;
    // Rows count down from half height: code 65 is column 1, row 4, so t1 = 0.5 - 32/256 = 0.375.
    const float t1 = 0.5f - static_cast<float>(ch / 16) * cell;
    const float t0 = t1 - cell;
    const float s1 = s0 + cell;
    const float coords[8] = {s1, t0, s1, t1, s0, t1, s0, t0};
    for (int i = 0; i < 8; ++i) out[i] = coords[i];
}

void big_font_cell_coords(int ch, float out[8]) {
    // The sampled square starts half a texel left of the 9-texel cell.
    const float w = 10.0f / 256.0f;
    const float e = 0.5f / 256.0f;
    // Code 65 spans 8.5 to 18.5 texels.
    const float s0 = static_cast<float>(ch % 16) * 9.0f / 256.0f - e;
    const float s1 = s0 + w;
    const float t1 = 1.0f - static_cast<float>(ch / 16) * 10.0f / 256.0f;
    const float t0 = t1 - w;
    const float coords[8] = {s1, t0, s1, t1, s0, t1, s0, t0};
    for (int i = 0; i < 8; ++i) out[i] = coords[i];
}
