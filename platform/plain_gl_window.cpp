/*
 * Builds a window, a device context and a GL context in that order, storing each handle in the
 * struct as soon as it exists. Those handles are the record of progress: closing tests each one
 * before undoing its step.
 */
#include "platform/plain_gl_window.h"

namespace platform {

bool open_plain_gl_window(PlainGlWindow& w, const char* class_name, const char* title, int width, int height) {
    const auto& os = backend();
    WindowClassDesc window_class;
    window_class.name = class_name;
    if (!os.register_window_class(window_class)) return false;
    // Stored after registration has succeeded, so closing after a refused class does not
    // unregister a name this window never registered.
    w.class_name = class_name;
    WindowDesc desc;
    desc.class_name = class_name;
    desc.title = title;
    desc.client_width = width;
    desc.client_height = height;
    w.window = os.create_window(desc, PixelFormat{});
    if (w.window) w.device_context = os.get_device_context(w.window);
    if (w.device_context) w.context = os.create_gl_context(w.device_context);
    return w.context && os.make_current(w.device_context, w.context);
}

void close_plain_gl_window(PlainGlWindow& w) {
    const auto& os = backend();
    if (w.context) {
        os.make_current(nullptr, nullptr);
        os.delete_gl_context(w.context);
    }
    if (w.device_context) os.release_device_context(w.window, w.device_context);
    if (w.window) os.destroy_window(w.window);
    if (w.class_name) os.unregister_window_class(w.class_name);
    w = PlainGlWindow{};
}

}  // namespace platform
