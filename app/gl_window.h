// The GL window: output size, layout metrics, display mode, window, pixel format and context,
// then the start-up sequence; and the teardown that undoes all of it.
#pragma once

#include "gl/startup.h"
#include "platform/platform.h"

// The full-screen size (1280 x 720 unless --size asked for another) and whether --window was given.
struct WindowRequest {
    int width = 1280;
    int height = 720;
};

// True when the window, the context and the whole start-up sequence succeeded.
bool create_gl_window(const char* title, const WindowRequest& request, const StartupHooks& hooks);
// Releases everything create_gl_window acquired, plus the frame timer. Safe after a partial
// creation; reports each failed release in a "SHUTDOWN ERROR" box and carries on.
void kill_gl_window();

// The window and device context, for presenting frames.
platform::Window* gl_window();
platform::DeviceContext* gl_device_context();

extern const char* const window_class_name;  // "quillmoth"
