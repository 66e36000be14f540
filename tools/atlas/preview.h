// A picture of the atlas in use: console text, big-font text and the sprites drawn as the screens
// draw them at a given ui_scale (quads with the atlas's texture coordinates, nearest sampling,
// the screens' blend functions), so legibility can be judged without running the demo.
#pragma once

#include "canvas.h"

// atlas_bytes: the embedded form (bottom row first, blue green red), sampled the way the texture
// upload sees it. The result is 1280 x 720 at ui_scale 3.
Canvas render_preview(const unsigned char* atlas_bytes, int ui_scale);
