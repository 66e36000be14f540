/*
 * Copies pixel by pixel without clipping or blending, so black pixels overwrite too.
 */
#include "canvas.h"

void blit(Canvas& dst, const Canvas& src, int x, int y)
{
    for (int row = 0; row < src.height; ++row)
        for (int col = 0; col < src.width; ++col)
            dst.at(x + col, y + row) = src.at(col, row);
}
