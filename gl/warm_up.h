// Start-up warm-up of every program: the driver builds the code for a program, its target format
// and its texture state on the first draw that needs it, which on a software rasterizer takes tens
// to hundreds of milliseconds. Drawing each program once here, clipped to one pixel, moves that
// cost out of the frames.
#pragma once

// Each program once into half_target (the targets share one format, size class and texture state)
// with scene_target and soft_target on texture units 0 and 1, as the passes bind them, and the
// backgrounds that write two pixels once more into both of its outputs when it is paired; copy_program
// and display_program also into the window; then a plain rectangle into scene_target in each of the
// fixed-function states the layers use (blend functions, with and without a texture), and one
// pixel copied from scene_target's framebuffer into work_target's texture. The scissor
// test is on a single pixel while it runs and off afterwards; at the end blending and 2D texturing
// are off, the blend function is the default, no program is current and no framebuffer object is
// bound.
void warm_up_programs();
