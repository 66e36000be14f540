// The small layer between the production and the operating system: window, GL context, window
// messages, message boxes, the performance counter and the sound device. Everything above this
// header is platform-free. A backend fills a `PlatformBackend` table; the default one is chosen at
// build time (SDL2 on Linux), tests install a double with `set_platform_backend`.
#pragma once

#include <cstdint>

namespace platform {

// ---- Handles -------------------------------------------------------------------------------------
// Opaque to callers; each backend defines what they point at.
struct Window;
struct DeviceContext;
struct GlContext;
struct SoundDevice;

// ---- Window messages ----------------------------------------------------------------------------
// The messages the window procedure acts on, with the same meaning of wparam and lparam as the
// window system's own: key messages carry the virtual-key code in wparam, size messages the client
// width in the low and the height in the high 16 bits of lparam, activation the minimised state in
// the high word of wparam (non-zero while minimised).
enum class MessageKind : uint32_t {
    none = 0,
    activate,     // wparam high word: minimised flag
    close,        // the user asked the window to close
    key_down,     // wparam: virtual-key code
    key_up,       // wparam: virtual-key code
    size,         // lparam: width | height << 16
    sys_command,  // wparam: one of the SysCommand values below
    quit,         // posted by post_quit_message; wparam: the exit code
};

// System commands the window procedure may refuse.
enum SysCommand : uint32_t {
    sys_command_screen_save = 0xF140,
    sys_command_monitor_power = 0xF170,
};

// Windows virtual-key codes of the keys we translate (letters and digits are their ASCII codes).
enum VirtualKey : uint32_t {
    vk_back = 8, vk_tab = 9, vk_return = 13, vk_shift = 16, vk_control = 17, vk_menu = 18,
    vk_pause = 19, vk_escape = 27, vk_space = 32, vk_prior = 33, vk_next = 34, vk_end = 35,
    vk_home = 36, vk_left = 37, vk_up = 38, vk_right = 39, vk_down = 40, vk_insert = 45,
    vk_delete = 46, vk_f1 = 112, vk_f12 = 123,
};

struct Message {
    MessageKind kind = MessageKind::none;
    uint32_t wparam = 0;
    uint32_t lparam = 0;
};

// The window procedure: receives every dispatched message. Returns the message's result.
using WindowProc = intptr_t (*)(Window* window, const Message& message);

// ---- Window, display mode and GL context ---------------------------------------------------------
struct WindowClassDesc {
    const char* name = nullptr;          // e.g. "quillmoth"
    WindowProc procedure = nullptr;
    const uint8_t* icon_rgba = nullptr;  // icon_size x icon_size RGBA pixels, top row first
    int icon_size = 0;
};

struct DisplayMode {
    int width = 0;
    int height = 0;
    int bits_per_pixel = 0;
};

enum class WindowStyle { popup, overlapped };

struct WindowDesc {
    const char* class_name = nullptr;
    const char* title = nullptr;
    WindowStyle style = WindowStyle::overlapped;
    int x = 0, y = 0;                // outer position
    int client_width = 0, client_height = 0;
};

// The pixel format request: double-buffered RGBA with colour and depth bits.
struct PixelFormat {
    int color_bits = 32;
    int depth_bits = 16;
    bool double_buffer = true;
};

enum class MessageBoxIcon { information, error, warning };

// ---- Sound device --------------------------------------------------------------------------------
// A looping ring of `ring_bytes` in 16-bit interleaved stereo PCM that plays continuously once
// started. The play cursor is the byte offset being played; it moves smoothly and wraps at the end.
struct SoundFormat {
    int channels = 2;
    int samples_per_second = 44100;
    int bits_per_sample = 16;
};

enum class SoundResult { ok, lost, failed };

// What a sound device has noticed since it was opened, in stereo samples.
struct SoundHealth {
    uint32_t underruns = 0;       // times the device ran dry and played silence
    uint64_t silent_samples = 0;  // silence it played in those gaps
    uint64_t stale_samples = 0;   // samples played from ring bytes not written since the last lap
    bool server_lost = false;     // the sound server went away: the ring plays on unheard in real
                                  // time while the device is opened again every few seconds
    uint32_t losses = 0;          // times the server went away
    uint32_t reconnects = 0;      // times the device came back
};

struct SoundRegion {
    void* first = nullptr;
    uint32_t first_bytes = 0;
    void* second = nullptr;  // set when the region wraps around the end of the ring
    uint32_t second_bytes = 0;
};

// ---- The backend table ---------------------------------------------------------------------------
struct PlatformBackend {
    const char* name;

    // Window class and window.
    bool (*register_window_class)(const WindowClassDesc& desc);
    bool (*unregister_window_class)(const char* name);
    // Switches to a full-screen mode. False when the display refuses it.
    bool (*change_display_mode)(const DisplayMode& mode);
    void (*restore_display_mode)();
    Window* (*create_window)(const WindowDesc& desc, const PixelFormat& format);
    bool (*destroy_window)(Window* window);
    void (*show_window)(Window* window);
    void (*set_foreground_window)(Window* window);
    void (*set_focus)(Window* window);
    void (*show_cursor)(bool show);
    // Prevents (true) or allows the screen saver and monitor power-off.
    void (*inhibit_screen_saver)(bool inhibit);

    // Device context, pixel format and rendering context.
    DeviceContext* (*get_device_context)(Window* window);
    bool (*release_device_context)(Window* window, DeviceContext* dc);
    int (*choose_pixel_format)(DeviceContext* dc, const PixelFormat& format);  // 0: none
    bool (*set_pixel_format)(DeviceContext* dc, int index, const PixelFormat& format);
    GlContext* (*create_gl_context)(DeviceContext* dc);
    bool (*make_current)(DeviceContext* dc, GlContext* context);  // both null: release
    bool (*delete_gl_context)(GlContext* context);
    void (*swap_buffers)(DeviceContext* dc);
    void* (*get_proc_address)(const char* name);

    // Messages: takes the next message without waiting. False when the queue is empty.
    bool (*peek_message)(Message* out);
    // Hands a message taken by peek_message to the window procedure.
    intptr_t (*dispatch_message)(const Message& message);
    void (*post_quit_message)(int exit_code);

    void (*message_box)(const char* caption, const char* text, MessageBoxIcon icon);

    // Performance counter.
    int64_t (*performance_frequency)();
    int64_t (*performance_counter)();

    // Sound device. `window` is the window the device is bound to (may be null).
    SoundDevice* (*open_sound_device)(const SoundFormat& format, uint32_t ring_bytes, Window* window);
    SoundResult (*sound_play_looping)(SoundDevice* device);
    SoundResult (*sound_get_play_cursor)(SoundDevice* device, uint32_t* cursor);
    SoundResult (*sound_lock)(SoundDevice* device, uint32_t offset, uint32_t bytes, SoundRegion* region);
    SoundResult (*sound_unlock)(SoundDevice* device, const SoundRegion& region);
    SoundResult (*sound_restore)(SoundDevice* device);
    void (*close_sound_device)(SoundDevice* device);
    // Null where the backend cannot tell.
    void (*sound_get_health)(SoundDevice* device, SoundHealth* out);
};

// The backend in use. Defaults to the build's native backend.
const PlatformBackend& backend();
// Installs another backend (a test double, the virtual devices). Null restores the native one.
void set_platform_backend(const PlatformBackend* backend);
// The native backend of this build.
const PlatformBackend& native_backend();

// Data built into the program by the platform's own means (the Windows build's executable
// resources: "SHADER" texts, the "BITMAP" atlas as device-independent pixels), or null when the
// build holds no such resource. `size` receives its length in bytes. The Linux build keeps its data
// in constant arrays and has no resources: it always answers null.
const void* load_resource(const char* type, int id, uint32_t* size);

// Raises the calling thread above the process's other threads where the system allows it (the
// audio output's fill thread). Refusal changes nothing.
void raise_current_thread_priority();

// Why there is no display a window could be seen on ("neither DISPLAY nor WAYLAND_DISPLAY is set"),
// or null when there is one or the user chose a video driver (SDL_VIDEODRIVER=offscreen).
const char* missing_display_reason();

// Default-behaviour message box: also used by backends. Writes caption and text to standard error
// instead of showing a box when no display exists or DRIFTWANE_NO_DIALOGS=1 is set.
bool dialogs_disabled();

}  // namespace platform
