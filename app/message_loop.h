// The message and frame loop of the live program.
#pragma once

#include "platform/platform.h"

// A frame function: renders one frame; false ends the loop.
using FrameFunction = bool (*)();

// Pumps messages until the quit message, Escape, or a frame function returning false. Each pass
// either handles one message or, with the queue empty, renders a frame (while the window is not
// minimised) and presents it; Escape ends the loop on the next idle pass without presenting that
// pass's frame. F1 toggles shell.show_overlay once per key-down. Returns the exit code: the quit
// message's code, else 0.
int run_message_loop(FrameFunction frame, platform::DeviceContext* device_context);

// The same loop a pass at a time, for hosts that call us once per displayed frame (the browser):
// handles every queued message, then, unless the loop has ended, runs one idle pass. Returns false
// once the loop has ended; *exit_code then holds its code.
bool run_message_loop_pass(FrameFunction frame, platform::DeviceContext* device_context, int* exit_code);
