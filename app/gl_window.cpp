#include "app/gl_window.h"

#include <algorithm>

#include "app/icon.h"
#include "app/window_proc.h"
#include "director/director.h"
#include "gl/gl_resources.h"
#include "gl/shell_state.h"
#include "platform/frame_timer.h"

const char* const window_class_name = "quillmoth";

namespace {

constexpr int color_bits = 32;

struct WindowHandles {
    bool instance = false;  // the window class is registered
    platform::Window* window = nullptr;
    platform::DeviceContext* device_context = nullptr;
    platform::GlContext* context = nullptr;
};
WindowHandles handles;

void shutdown_error(const char* text) {
    platform::backend().message_box("SHUTDOWN ERROR", text, platform::MessageBoxIcon::information);
}

}  // namespace

platform::Window* gl_window() { return handles.window; }
platform::DeviceContext* gl_device_context() { return handles.device_context; }

bool create_gl_window(const char* title, const WindowRequest& request, const StartupHooks& hooks) {
    const auto& os = platform::backend();

    // 1. The size: the requested full-screen size, or the remembered windowed size.
    if (shell.fullscreen) {
        shell.window_width = request.width;
        shell.window_height = request.height;
    } else {
        shell.window_width = shell.windowed_width;
        shell.window_height = shell.windowed_height;
    }
    const int w = shell.window_width, h = shell.window_height;

    // 2-3. Frame statistics, scale and layout, and the precomputed geometry.
    set_up_window_geometry(w, h);

    // 4. The pixel format request.
    platform::PixelFormat format;
    format.color_bits = color_bits;
    format.depth_bits = 16;
    format.double_buffer = true;

    // 5. The window class.
    platform::WindowClassDesc window_class;
    window_class.name = window_class_name;
    window_class.procedure = window_proc;
    window_class.icon_rgba = window_icon_rgba();
    window_class.icon_size = window_icon_size;
    if (!os.register_window_class(window_class)) return false;
    handles.instance = true;

    // 6. The display mode; a refusal quietly leaves us windowed at the same size.
    if (shell.fullscreen) {
        const platform::DisplayMode mode{w, h, color_bits};
        if (!os.change_display_mode(mode)) shell.fullscreen = false;
    }

    // 7-9. Styles and the window, centred on a 1280 x 720 screen (top-left at that size).
    platform::WindowDesc desc;
    desc.class_name = window_class_name;
    desc.title = title;
    desc.style = shell.fullscreen ? platform::WindowStyle::popup : platform::WindowStyle::overlapped;
    if (shell.fullscreen) os.show_cursor(false);
    desc.x = std::max(0, (1280 - w) / 2);
    desc.y = std::max(0, (720 - h) / 2);
    desc.client_width = w;
    desc.client_height = h;

    // 10. Window, device context, pixel format and rendering context.
    handles.window = os.create_window(desc, format);
    if (handles.window) handles.device_context = os.get_device_context(handles.window);
    int pixel_format = 0;
    if (handles.device_context) pixel_format = os.choose_pixel_format(handles.device_context, format);
    const bool format_set =
        pixel_format != 0 && os.set_pixel_format(handles.device_context, pixel_format, format);
    if (format_set) handles.context = os.create_gl_context(handles.device_context);
    if (!handles.context || !os.make_current(handles.device_context, handles.context)) {
        kill_gl_window();
        return false;
    }

    // 11. Show it and take the focus; no screen saver while we run.
    os.show_window(handles.window);
    os.set_foreground_window(handles.window);
    os.set_focus(handles.window);
    os.inhibit_screen_saver(true);

    // 12. The start-up sequence.
    if (!init_demo(hooks)) {
        kill_gl_window();
        return false;
    }
    return true;
}

void kill_gl_window() {
    const auto& os = platform::backend();

    // 1. Leave full screen first, so the desktop is back before the context goes.
    if (shell.fullscreen) {
        shell.windowed_width = 800;
        shell.windowed_height = 450;
        os.restore_display_mode();
        os.show_cursor(true);
    }
    // 2. Every program and target is released while its context is still current.
    if (handles.context) {
        release_gl_resources();
        if (!os.make_current(nullptr, nullptr)) shutdown_error("Release Of DC And RC Failed.");
        if (!os.delete_gl_context(handles.context)) shutdown_error("Release Rendering Context Failed.");
        handles.context = nullptr;
    }
    // 3.
    if (handles.device_context) {
        if (!os.release_device_context(handles.window, handles.device_context))
            shutdown_error("Release Device Context Failed.");
        handles.device_context = nullptr;
    }
    // 4.
    if (handles.window) {
        if (!os.destroy_window(handles.window)) shutdown_error("Could Not Release hWnd.");
        handles.window = nullptr;
    }
    // 5.
    if (!os.unregister_window_class(window_class_name)) shutdown_error("Could Not Unregister Class.");
    handles.instance = false;
    os.inhibit_screen_saver(false);
    // 6.
    if (frame_timer) {
        delete frame_timer;
        frame_timer = nullptr;
    }
}
