// Our GL layer over WebGL 1: the fixed-function calls the production makes (matrix stacks,
// glBegin/glEnd, client arrays, the current colour, texturing on unit 0, polygon-mode outlines,
// lines wider than one pixel) drawn with one buffer and one small program, and the 2.0 and
// framebuffer-object entry points mapped onto WebGL's own.
#pragma once

// Builds the layer's program and buffer in the current context. False when WebGL refuses them.
bool gl_layer_init();
