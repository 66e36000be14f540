// The browser backend: the page's canvas as the window, a WebGL 1 context under our GL layer, the
// document's key, click and visibility events as window messages, the page clock as the
// performance counter and Web Audio as the sound device (web_sound.cpp).
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <cstring>

#include "platform/backend_table.h"
#include "platform/platform.h"
#include "platform/web/gl_layer.h"
#include "platform/web/gl_layer_state.h"
#include "platform/web/web_keys.h"
#include "platform/web/web_platform.h"
#include "platform/web/web_sound.h"

namespace platform {

struct Window {
    int width = 0, height = 0;
};
struct DeviceContext {
    Window* window = nullptr;
};
struct GlContext {
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE handle = 0;
};

namespace web {
namespace {

constexpr const char* canvas_selector = "#driftwane";
constexpr int queue_capacity = 64;

struct State {
    bool class_registered = false;
    char class_name[64] = {};
    WindowProc procedure = nullptr;
    bool window_exists = false;
    Window window;
    DeviceContext device_context;
    GlContext gl_context;
    bool keep_drawing_buffer = false;
    bool events_installed = false;
    Message queue[queue_capacity];
    int queue_head = 0, queue_count = 0;
};
State state;

void post(const Message& message) {
    if (state.queue_count == queue_capacity) return;  // a flood of events: the oldest are kept
    state.queue[(state.queue_head + state.queue_count) % queue_capacity] = message;
    ++state.queue_count;
}

EM_JS(void, web_toggle_fullscreen, (), {
    const canvas = document.getElementById('driftwane');
    if (!canvas) return;
    if (document.fullscreenElement) {
        document.exitFullscreen().catch(() => {});
    } else if (canvas.requestFullscreen) {
        canvas.requestFullscreen().catch(() => {});
    }
});

EM_JS(void, web_set_cursor_visible, (int visible), {
    const canvas = document.getElementById('driftwane');
    if (canvas) canvas.style.cursor = visible ? "auto" : "none";
});

// The screen stays on while the production plays, where the browser offers a wake lock.
EM_JS(void, web_keep_screen_on, (int on), {
    if (!on) {
        if (Module.driftwaneWakeLock) Module.driftwaneWakeLock.release().catch(() => {});
        Module.driftwaneWakeLock = null;
        return;
    }
    if (navigator.wakeLock && navigator.wakeLock.request)
        navigator.wakeLock.request('screen').then((lock) => { Module.driftwaneWakeLock = lock; }).catch(() => {});
});

EM_JS(void, web_show_message, (const char* caption, const char* text), {
    if (Module.driftwaneShowMessage) Module.driftwaneShowMessage(UTF8ToString(caption), UTF8ToString(text));
});

EM_BOOL on_key(int event_type, const EmscriptenKeyboardEvent* event, void*) {
    const uint32_t key = virtual_key_of_code(event->code);
    if (key == 0) return EM_FALSE;
    Message m;
    m.kind = event_type == EMSCRIPTEN_EVENT_KEYDOWN ? MessageKind::key_down : MessageKind::key_up;
    m.wparam = key;
    post(m);
    // The browser's own use of the production's keys (help on F1) is refused; Escape still leaves
    // full screen, which the browser never lets a page refuse.
    return key == vk_f1 || key == vk_escape ? EM_TRUE : EM_FALSE;
}

EM_BOOL on_click(int, const EmscriptenMouseEvent*, void*) {
    web_toggle_fullscreen();
    return EM_TRUE;
}

// A hidden page is a minimised window: no frames are drawn until it shows again.
EM_BOOL on_visibility(int, const EmscriptenVisibilityChangeEvent* event, void*) {
    Message m;
    m.kind = MessageKind::activate;
    m.wparam = event->hidden ? (1u << 16) : 0u;
    post(m);
    return EM_FALSE;
}

void install_events() {
    if (state.events_installed) return;
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, on_key);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, on_key);
    emscripten_set_click_callback(canvas_selector, nullptr, EM_FALSE, on_click);
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, on_visibility);
    state.events_installed = true;
}

bool register_window_class(const WindowClassDesc& desc) {
    if (!desc.name || state.class_registered) return false;
    std::snprintf(state.class_name, sizeof state.class_name, "%s", desc.name);
    state.procedure = desc.procedure;
    state.class_registered = true;
    return true;
}

bool unregister_window_class(const char* name) {
    if (!state.class_registered || !name || std::strcmp(name, state.class_name) != 0) return false;
    if (state.window_exists) return false;
    state.class_registered = false;
    state.procedure = nullptr;
    return true;
}

// A page cannot change the display mode; full screen is the user's click (see on_click).
bool change_display_mode(const DisplayMode&) { return false; }
void restore_display_mode() {}

Window* create_window(const WindowDesc& desc, const PixelFormat&) {
    if (!state.class_registered || state.window_exists) return nullptr;
    if (emscripten_set_canvas_element_size(canvas_selector, desc.client_width, desc.client_height) !=
        EMSCRIPTEN_RESULT_SUCCESS)
        return nullptr;
    if (desc.title) emscripten_set_window_title(desc.title);
    state.window.width = desc.client_width;
    state.window.height = desc.client_height;
    state.window_exists = true;
    install_events();
    return &state.window;
}

bool destroy_window(Window* window) {
    if (window != &state.window || !state.window_exists) return false;
    state.window_exists = false;
    return true;
}

void show_window(Window*) {}
void set_foreground_window(Window*) {}
void set_focus(Window*) {}
void show_cursor(bool show) { web_set_cursor_visible(show ? 1 : 0); }
void inhibit_screen_saver(bool inhibit) { web_keep_screen_on(inhibit ? 1 : 0); }

DeviceContext* get_device_context(Window* window) {
    if (window != &state.window) return nullptr;
    state.device_context.window = window;
    return &state.device_context;
}

bool release_device_context(Window*, DeviceContext* dc) { return dc == &state.device_context; }
int choose_pixel_format(DeviceContext* dc, const PixelFormat&) { return dc ? 1 : 0; }
bool set_pixel_format(DeviceContext* dc, int index, const PixelFormat&) { return dc && index == 1; }

GlContext* create_gl_context(DeviceContext* dc) {
    if (!dc || state.gl_context.handle) return nullptr;
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.alpha = EM_FALSE;  // an opaque window, as on the desktop
    attributes.depth = EM_TRUE;
    attributes.stencil = EM_FALSE;
    attributes.antialias = EM_FALSE;
    attributes.premultipliedAlpha = EM_FALSE;
    attributes.preserveDrawingBuffer = state.keep_drawing_buffer ? EM_TRUE : EM_FALSE;
    attributes.majorVersion = 1;
    attributes.minorVersion = 0;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE handle = emscripten_webgl_create_context(canvas_selector, &attributes);
    if (handle <= 0) return nullptr;
    state.gl_context.handle = handle;
    return &state.gl_context;
}

bool make_current(DeviceContext* dc, GlContext* context) {
    if (!dc && !context) return emscripten_webgl_make_context_current(0) == EMSCRIPTEN_RESULT_SUCCESS;
    if (!context || context != &state.gl_context) return false;
    if (emscripten_webgl_make_context_current(context->handle) != EMSCRIPTEN_RESULT_SUCCESS) return false;
    static bool layer_ready = false;
    if (!layer_ready) layer_ready = gl_layer_init();
    return layer_ready;
}

bool delete_gl_context(GlContext* context) {
    if (!context || context != &state.gl_context || !context->handle) return false;
    // The page keeps the context (the last frame or the end screen stays on the canvas); it goes
    // with the page.
    return true;
}

// The browser shows the canvas when the animation frame returns.
void swap_buffers(DeviceContext*) {}

void* get_proc_address(const char* name) { return name ? gl_layer_proc_address(name) : nullptr; }

bool peek_message(Message* out) {
    if (state.queue_count == 0) return false;
    *out = state.queue[state.queue_head];
    state.queue_head = (state.queue_head + 1) % queue_capacity;
    --state.queue_count;
    return true;
}

intptr_t dispatch_message(const Message& message) {
    return state.procedure ? state.procedure(state.window_exists ? &state.window : nullptr, message) : 0;
}

void post_quit_message(int exit_code) {
    Message m;
    m.kind = MessageKind::quit;
    m.wparam = static_cast<uint32_t>(exit_code);
    post(m);
}

void message_box(const char* caption, const char* text, MessageBoxIcon) {
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    web_show_message(caption ? caption : "", text ? text : "");
}

// Microseconds of the page clock.
int64_t performance_frequency() { return 1000000; }
int64_t performance_counter() { return static_cast<int64_t>(emscripten_get_now() * 1000.0); }

const PlatformBackend web_backend = {
    PLATFORM_BACKEND_TABLE("web", web),
};

}  // namespace

void keep_drawing_buffer(bool keep) { state.keep_drawing_buffer = keep; }

}  // namespace web

const PlatformBackend& native_backend() { return web::web_backend; }

const void* load_resource(const char*, int, uint32_t* size) {
    if (size) *size = 0;
    return nullptr;
}

// One thread in the page: nothing to raise.
void raise_current_thread_priority() {}

}  // namespace platform
