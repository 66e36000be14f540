// Reading drawn frames back for the capture. The read of a frame is queued behind its drawing into
// one of two pixel-buffer objects and collected after the next frame has been drawn, so the copy
// overlaps the next frame's work instead of stalling the renderer each frame. Without pixel-buffer
// objects (a GL without them) every read is a plain, waiting glReadPixels.
#pragma once

#include <cstdint>

// With the production's GL context current. False when the read-back memory cannot be had.
bool frame_readback_begin(int width, int height);
// Queues the read of the frame just drawn (the back buffer).
void frame_readback_start();
// Copies the oldest queued frame, top row first, 3 bytes a pixel, into rgb. False when none is
// queued.
bool frame_readback_collect(uint8_t* rgb);
// Frames queued and not yet collected.
int frame_readback_pending();
// How many frames may be queued: collect one whenever this many are pending.
int frame_readback_depth();
void frame_readback_end();
