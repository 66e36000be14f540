// The SDL2 backend: one window with one GL context, SDL's event queue translated into window
// messages, SDL's timer as the performance counter and SDL audio as the sound device.
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>

#include "platform/backend_table.h"
#include "platform/platform.h"
#include "platform/sdl2/sdl2_keys.h"
#include "platform/sdl2/sdl2_sound.h"

namespace platform {

// The window, its device context and its GL context share one record: under SDL the window is the
// drawable, and the pixel format is fixed when the window is created.
struct Window {
    SDL_Window* sdl_window = nullptr;
    // Set while the window is in SDL's full-screen mode, so that restore_display_mode knows
    // whether there is anything to undo.
    bool fullscreen = false;
};
struct DeviceContext {
    Window* window = nullptr;
};
// A null sdl_context means that no context exists; create_gl_context and delete_gl_context both
// test it.
struct GlContext {
    SDL_GLContext sdl_context = nullptr;
};

namespace sdl2 {
namespace {

// The one registered class. The name is copied, but icon_rgba is kept as a pointer, so the pixels
// must stay valid until create_window has built the icon from them.
struct WindowClass {
    char name[64] = {};
    WindowProc procedure = nullptr;
    const uint8_t* icon_rgba = nullptr;
    int icon_size = 0;
    bool registered = false;
};

// Everything the backend remembers. The pointers handed to callers are addresses of members in
// here, so a handle is checked by comparing addresses, and there can be one window and one context
// at a time.
struct State {
    bool video_started = false;
    WindowClass window_class;
    bool fullscreen_mode_accepted = false;
    SDL_DisplayMode fullscreen_mode{};
    Window window;
    DeviceContext device_context;
    GlContext gl_context;
    bool window_exists = false;
    // Messages posted by the program itself (the quit message), taken before SDL's queue.
    Message posted[8];
    int posted_count = 0;
};

// Used without a lock; the window and event calls belong on the thread that started SDL's video.
State state;

// Starts the video subsystem once. SDL counts each start, so the flag keeps it to a single one,
// which the single quit in unregister_window_class balances.
bool start_video() {
    if (state.video_started) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "driftwane: cannot start the video system: %s\n", SDL_GetError());
        return false;
    }
    state.video_started = true;
    // Without a display SDL goes on with a driver that shows nothing: say so.
    const char* driver = SDL_GetCurrentVideoDriver();
    // A driver that shows nothing is fine when SDL_VIDEODRIVER names exactly that driver, as in a
    // headless run, so the warning is skipped then. The start counts as successful either way.
    const char* wanted = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
        !(wanted && std::strcmp(wanted, driver) == 0))
        std::fprintf(stderr, "driftwane: no display found; SDL fell back to its %s video driver (nothing is shown)\n",
                     driver);
    return true;
}

bool register_window_class(const WindowClassDesc& desc) {
    if (!desc.name || state.window_class.registered) return false;
    if (!start_video()) return false;
    std::snprintf(state.window_class.name, sizeof state.window_class.name, "%s", desc.name);
    state.window_class.procedure = desc.procedure;
    state.window_class.icon_rgba = desc.icon_rgba;
    state.window_class.icon_size = desc.icon_size;
    state.window_class.registered = true;
    return true;
}

// Undoes register_window_class and also shuts the video subsystem down. The next registration or
// mode change starts it again through start_video.
bool unregister_window_class(const char* name) {
    if (!state.window_class.registered || !name || std::strcmp(name, state.window_class.name) != 0)
        return false;
    if (state.window_exists) return false;  // a class cannot go while its window lives
    state.window_class = WindowClass{};
    if (state.video_started) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        state.video_started = false;
    }
    return true;
}

// The mode is accepted when the display offers exactly that size; the switch itself happens when
// the full-screen window is created.
bool change_display_mode(const DisplayMode& mode) {
    if (!start_video()) return false;
    SDL_DisplayMode wanted{};
    wanted.w = mode.width;
    wanted.h = mode.height;
    SDL_DisplayMode closest{};
    // SDL may return a larger mode when the exact size is missing, so the size is compared
    // afterwards: a request for 640x480 answered with 800x600 is refused.
    if (!SDL_GetClosestDisplayMode(0, &wanted, &closest)) return false;
    if (closest.w != mode.width || closest.h != mode.height) return false;
    // The requested depth is not matched exactly. Any positive request, even 16, needs a mode of
    // at least 24 bits, while 0 skips the test.
    if (mode.bits_per_pixel > 0 && SDL_BITSPERPIXEL(closest.format) < 24) return false;
    state.fullscreen_mode = closest;
    state.fullscreen_mode_accepted = true;
    return true;
}

// Takes the window out of full screen if it is there, and forgets the accepted mode, so a popup
// window created later is merely borderless until change_display_mode succeeds again.
void restore_display_mode() {
    if (state.window_exists && state.window.fullscreen) {
        SDL_SetWindowFullscreen(state.window.sdl_window, 0);
        state.window.fullscreen = false;
    }
    state.fullscreen_mode_accepted = false;
}

void set_window_icon(SDL_Window* window) {
    const WindowClass& wc = state.window_class;
    if (!wc.icon_rgba || wc.icon_size <= 0) return;
    // The surface uses the caller's pixels in place, four bytes each, so a 32-pixel icon has rows
    // of 128 bytes. The const_cast serves SDL's signature.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(wc.icon_rgba), wc.icon_size,
                                                           wc.icon_size, 32, wc.icon_size * 4,
                                                           SDL_PIXELFORMAT_RGBA32);
    if (!icon) return;
    SDL_SetWindowIcon(window, icon);
    // SDL_SetWindowIcon has made its own copy by now. Freeing the surface leaves the class's
    // pixels alone, because SDL did not allocate them.
    SDL_FreeSurface(icon);
}

// Needs a registered class of the same name and no living window. The GL attributes must be set
// before SDL_CreateWindow, which reads them to choose the window's pixel format; setting them
// later would not change this window.
Window* create_window(const WindowDesc& desc, const PixelFormat& format) {
    if (state.window_exists || !state.window_class.registered || !desc.class_name ||
        std::strcmp(desc.class_name, state.window_class.name) != 0)
        return nullptr;
    // The pixel format: double-buffered RGB with the requested colour and depth bits, in a
    // compatibility context of at least OpenGL 2.0.
    const int channel_bits = format.color_bits >= 24 ? 8 : 5;
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, channel_bits);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, channel_bits);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, channel_bits);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, format.depth_bits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, format.double_buffer ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);

    // The window starts hidden, and show_window reveals it once the caller is ready.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    // Full screen takes both a popup style and a mode accepted by change_display_mode. A popup
    // without such a mode becomes a borderless window of the requested size.
    const bool fullscreen = desc.style == WindowStyle::popup && state.fullscreen_mode_accepted;
    if (desc.style == WindowStyle::popup) flags |= SDL_WINDOW_BORDERLESS;
    SDL_Window* window = SDL_CreateWindow(desc.title ? desc.title : "", desc.x, desc.y, desc.client_width,
                                          desc.client_height, flags);
    if (!window) {
        std::fprintf(stderr, "driftwane: cannot create the window: %s\n", SDL_GetError());
        return nullptr;
    }
    if (fullscreen) {
        // The mode has to be set before the switch, since SDL_WINDOW_FULLSCREEN uses the window's
        // display mode. If the switch fails, the window is destroyed before state has recorded it,
        // so a new attempt can follow.
        SDL_SetWindowDisplayMode(window, &state.fullscreen_mode);
        if (SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) != 0) {
            SDL_DestroyWindow(window);
            return nullptr;
        }
    }
    set_window_icon(window);
    state.window = Window{window, fullscreen};
    state.device_context = DeviceContext{&state.window};
    state.window_exists = true;
    return &state.window;
}

// Refuses a foreign pointer or a second call. The record itself is static, so an old handle still
// points at valid memory; its sdl_window is null then, and show_window and set_foreground_window
// do nothing with it.
bool destroy_window(Window* window) {
    if (!window || window != &state.window || !state.window_exists) return false;
    SDL_DestroyWindow(window->sdl_window);
    state.window = Window{};
    state.window_exists = false;
    return true;
}

void show_window(Window* window) {
    if (window && window->sdl_window) SDL_ShowWindow(window->sdl_window);
}
void set_foreground_window(Window* window) {
    if (window && window->sdl_window) SDL_RaiseWindow(window->sdl_window);
}
void set_focus(Window*) {
    // Raising the window already gives it the keyboard focus under SDL.
}
void show_cursor(bool show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }
void inhibit_screen_saver(bool inhibit) {
    if (inhibit)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
}

DeviceContext* get_device_context(Window* window) {
    if (!window || window != &state.window || !state.window_exists) return nullptr;
    return &state.device_context;
}
// The device context is part of state, so there is nothing to free; the result just tells whether
// the two handles belong together.
bool release_device_context(Window* window, DeviceContext* dc) {
    return window == &state.window && dc == &state.device_context;
}

// The format was fixed when the window was created; index 1 names it.
int choose_pixel_format(DeviceContext* dc, const PixelFormat&) {
    // 0 means failure, so a caller that passes the result on to set_pixel_format is refused there
    // as well.
    return dc == &state.device_context && state.window_exists ? 1 : 0;
}
bool set_pixel_format(DeviceContext* dc, int index, const PixelFormat&) {
    return dc == &state.device_context && index == 1;
}

// Fails while an earlier context is alive; delete_gl_context must come first. The caller gets the
// address of the record in state, not SDL's own handle.
GlContext* create_gl_context(DeviceContext* dc) {
    if (dc != &state.device_context || !state.window_exists || state.gl_context.sdl_context) return nullptr;
    SDL_GLContext context = SDL_GL_CreateContext(state.window.sdl_window);
    if (!context) {
        std::fprintf(stderr, "driftwane: cannot create the OpenGL context: %s\n", SDL_GetError());
        return nullptr;
    }
    state.gl_context.sdl_context = context;
    return &state.gl_context;
}

// Two nulls release the current context, with or without a window. Otherwise both handles must be
// ours and the context must exist, so a single null is refused.
bool make_current(DeviceContext* dc, GlContext* context) {
    if (!dc && !context) {
        if (!state.window_exists) return SDL_GL_MakeCurrent(nullptr, nullptr) == 0;
        return SDL_GL_MakeCurrent(state.window.sdl_window, nullptr) == 0;
    }
    if (dc != &state.device_context || context != &state.gl_context || !context->sdl_context) return false;
    if (SDL_GL_MakeCurrent(state.window.sdl_window, context->sdl_context) != 0) return false;
    // The interval applies to the current context, so it is set after the switch succeeds. A
    // driver's refusal is ignored, and drawing goes on without the wait.
    SDL_GL_SetSwapInterval(1);  // present on the display's refresh where the driver can
    return true;
}

bool delete_gl_context(GlContext* context) {
    if (context != &state.gl_context || !context->sdl_context) return false;
    SDL_GL_DeleteContext(context->sdl_context);
    context->sdl_context = nullptr;
    return true;
}

void swap_buffers(DeviceContext* dc) {
    if (dc == &state.device_context && state.window_exists) SDL_GL_SwapWindow(state.window.sdl_window);
}

void* get_proc_address(const char* name) { return SDL_GL_GetProcAddress(name); }

// Packs the state as activate messages carry it: bit 0 for active, bit 16 for minimised. Focus
// gained by a window that is still minimised gives 0x10001.
uint32_t activation_wparam(bool active_window) {
    const bool minimised =
        state.window_exists && (SDL_GetWindowFlags(state.window.sdl_window) & SDL_WINDOW_MINIMIZED) != 0;
    return (active_window ? 1u : 0u) | (minimised ? 1u << 16 : 0u);
}

// Translates one SDL event; false for events the window procedure has no message for.
bool translate_event(const SDL_Event& event, Message* out) {
    switch (event.type) {
        case SDL_QUIT:
            *out = Message{MessageKind::close, 0, 0};
            return true;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // A key without a virtual key code yields 0 and is dropped. SDL's auto-repeat is not
            // filtered, so a held key produces further key_down messages.
            const uint32_t key = virtual_key_of_scancode(event.key.keysym.scancode);
            if (key == 0) return false;
            *out = Message{event.type == SDL_KEYDOWN ? MessageKind::key_down : MessageKind::key_up, key, 0};
            return true;
        }
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    *out = Message{MessageKind::close, 0, 0};
                    return true;
                // Sent as minimised and inactive without asking for the window's flags.
                case SDL_WINDOWEVENT_MINIMIZED:
                    *out = Message{MessageKind::activate, 1u << 16, 0};
                    return true;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    *out = Message{MessageKind::activate, activation_wparam(true), 0};
                    return true;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    *out = Message{MessageKind::activate, activation_wparam(false), 0};
                    return true;
                case SDL_WINDOWEVENT_SIZE_CHANGED: {
                    // Width goes into the low 16 bits and height into the high 16, so 800x600
                    // arrives as 0x02580320. The masks keep either value from spilling into the
                    // other half.
                    const uint32_t w = static_cast<uint32_t>(event.window.data1) & 0xFFFF;
                    const uint32_t h = static_cast<uint32_t>(event.window.data2) & 0xFFFF;
                    *out = Message{MessageKind::size, 0, w | (h << 16)};
                    return true;
                }
                default:
                    return false;
            }
        default:
            return false;
    }
}

// Does not wait: false means that nothing is pending. Posted messages go first, in the order they
// were posted, so a quit overtakes input still in SDL's queue.
bool peek_message(Message* out) {
    if (state.posted_count > 0) {
        *out = state.posted[0];
        --state.posted_count;
        std::memmove(state.posted, state.posted + 1, sizeof(Message) * static_cast<size_t>(state.posted_count));
        return true;
    }
    if (!state.video_started) return false;
    SDL_Event event;
    // Events without a translation are consumed and skipped, so one of them does not end the
    // search while a useful event waits behind it.
    while (SDL_PollEvent(&event)) {
        if (translate_event(event, out)) return true;
    }
    return false;
}

intptr_t dispatch_message(const Message& message) {
    if (!state.window_class.procedure) return 0;
    // The procedure gets a null window when none exists, as can happen for messages taken after
    // destroy_window.
    return state.window_class.procedure(state.window_exists ? &state.window : nullptr, message);
}

void post_quit_message(int exit_code) {
    // With all 8 places taken, the new message is dropped rather than written past the array.
    if (state.posted_count == static_cast<int>(sizeof state.posted / sizeof state.posted[0])) return;
    state.posted[state.posted_count++] = Message{MessageKind::quit, static_cast<uint32_t>(exit_code), 0};
}

// A box needs a display the user can see: not the offscreen or dummy drivers.
bool display_available() {
    const char* driver = SDL_GetCurrentVideoDriver();
    // Before the video system has started there is no driver to ask, so the environment decides: a
    // requested silent driver means no, otherwise an X11 or Wayland display must be named.
    if (!driver) {
        const char* wanted = SDL_getenv("SDL_VIDEODRIVER");
        if (wanted && (std::strcmp(wanted, "offscreen") == 0 || std::strcmp(wanted, "dummy") == 0)) return false;
        return SDL_getenv("DISPLAY") != nullptr || SDL_getenv("WAYLAND_DISPLAY") != nullptr;
    }
    return std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

void message_box(const char* caption, const char* text, MessageBoxIcon icon) {
    if (!dialogs_disabled() && display_available()) {
        Uint32 flags = icon == MessageBoxIcon::error     ? SDL_MESSAGEBOX_ERROR
                       : icon == MessageBoxIcon::warning ? SDL_MESSAGEBOX_WARNING
                                                         : SDL_MESSAGEBOX_INFORMATION;
        // A box that was shown ends the call; if SDL cannot show it, the text goes to standard
        // error like that of a disabled box, so the message is not lost.
        if (SDL_ShowSimpleMessageBox(flags, caption, text, nullptr) == 0) return;
    }
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    std::fflush(stderr);
}

int64_t performance_frequency() { return static_cast<int64_t>(SDL_GetPerformanceFrequency()); }
int64_t performance_counter() { return static_cast<int64_t>(SDL_GetPerformanceCounter()); }

// The entries are matched by position, so sdl2_sound_get_health has to stay after those the macro
// supplies.
const PlatformBackend sdl2_backend = {
    PLATFORM_BACKEND_TABLE("sdl2", sdl2),
    sdl2_sound_get_health,
};

}  // namespace
}  // namespace sdl2

const PlatformBackend& native_backend() { return sdl2::sdl2_backend; }

}  // namespace platform
