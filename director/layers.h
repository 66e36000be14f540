// The drawing steps of a frame (GL, main thread). Each layer sets its own blend function, colour,
// arrays and transform; untextured layers switch texturing back on when they end.
#pragma once

// Pixel-space under-layers, drawn before the background pass (which covers them when it runs).
void draw_emblem();
void draw_skull();
// Perspective text, between the background and the raster-bars passes.
void draw_text3d();
// Pixel-space over-layers after the middle passes, in drawing order.
void draw_logo();
void draw_triangle_figure();
void draw_bands();
// What draw_bands takes from the random stream, without drawing: a skipped frame's share.
void skip_bands();
void draw_console();
void draw_overlay();
void draw_corners();

// The shader pass chain: before the 3D text, after it, and at the end into the window.
void run_scene_passes();
void run_middle_passes();
void run_final_passes();

// Texture coordinates of one glyph for the quad order right-bottom, right-top, left-top,
// left-bottom: a console cell (8 x 8 texels) or a big-font cell (10 x 10 texels, 9-texel pitch).
void console_cell_coords(int ch, float out[8]);
void big_font_cell_coords(int ch, float out[8]);
