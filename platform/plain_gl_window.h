// A window with a current GL context and nothing more, for the benchmarks and tests that draw
// through the production's GL code without the program's window procedure, icon or display modes.
#pragma once

#include "platform/platform.h"

namespace platform {

struct PlainGlWindow {
    const char* class_name = nullptr;
    Window* window = nullptr;
    DeviceContext* device_context = nullptr;
    GlContext* context = nullptr;
};

// Registers class_name, opens a width x height window of it and makes a GL context on it current.
// False when any step fails; close_plain_gl_window then undoes the steps that were taken.
bool open_plain_gl_window(PlainGlWindow& w, const char* class_name, const char* title, int width, int height);

// Releases the context, the device context, the window and the class, in that order. The GL
// objects made in the context must be released before, while it is still current.
void close_plain_gl_window(PlainGlWindow& w);

}  // namespace platform
