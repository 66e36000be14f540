// The Windows backend: the window class, display mode, window, pixel format and WGL context, the
// thread's message queue, message boxes and the performance counter, each through the system call
// of the same name. Handles are the system's own: a Window* is the HWND, a DeviceContext* the HDC,
// a GlContext* the HGLRC.
#include <windows.h>

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "platform/backend_table.h"
#include "platform/platform.h"
#include "platform/win32/win32_sound.h"

namespace platform {
namespace win32 {
namespace {

// The display mode request is the 148-byte record: the fields up to the display frequency. The
// system reads as much of the record as its dmSize says.
constexpr WORD display_mode_request_size = 148;
static_assert(offsetof(DEVMODEA, dmPanningWidth) == display_mode_request_size);
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40, "the pixel format request is the 40-byte record");

constexpr int icon_resource_id = 220;

HWND hwnd_of(Window* window) { return reinterpret_cast<HWND>(window); }
Window* window_of(HWND hwnd) { return reinterpret_cast<Window*>(hwnd); }
HDC hdc_of(DeviceContext* dc) { return reinterpret_cast<HDC>(dc); }
HGLRC hglrc_of(GlContext* context) { return reinterpret_cast<HGLRC>(context); }

struct State {
    WindowProc procedure = nullptr;
    // The message peek_message took last, until dispatch_message hands it on.
    MSG pending{};
    bool pending_valid = false;
};
State state;

HINSTANCE instance() { return GetModuleHandleA(nullptr); }

// Turns a window message into the contract's message; false for messages that go to default
// processing. System commands other than the screen saver and monitor power-off are among those.
bool translate(UINT message, WPARAM wparam, LPARAM lparam, Message* out) {
    const uint32_t w = static_cast<uint32_t>(wparam);
    const uint32_t l = static_cast<uint32_t>(lparam);
    switch (message) {
        case WM_ACTIVATE: *out = Message{MessageKind::activate, w, l}; return true;
        case WM_CLOSE: *out = Message{MessageKind::close, w, l}; return true;
        case WM_KEYDOWN: *out = Message{MessageKind::key_down, w, l}; return true;
        case WM_KEYUP: *out = Message{MessageKind::key_up, w, l}; return true;
        case WM_SIZE: *out = Message{MessageKind::size, w, l}; return true;
        case WM_SYSCOMMAND: {
            const uint32_t command = w & 0xFFF0;  // the low four bits are the system's own
            if (command != SC_SCREENSAVE && command != SC_MONITORPOWER) return false;
            *out = Message{MessageKind::sys_command, command, l};
            return true;
        }
        default: return false;
    }
}

// The window procedure registered with the class: every message the production acts on goes to
// the program's procedure, everything else to the default one.
LRESULT CALLBACK native_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    Message translated;
    if (state.procedure && translate(message, wparam, lparam, &translated))
        return static_cast<LRESULT>(state.procedure(window_of(hwnd), translated));
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

bool register_window_class(const WindowClassDesc& desc) {
    if (!desc.name) return false;
    WNDCLASSA window_class{};
    window_class.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    window_class.lpfnWndProc = native_window_proc;
    window_class.cbClsExtra = 0;
    window_class.cbWndExtra = 0;
    window_class.hInstance = instance();
    window_class.hIcon = LoadIconA(instance(), MAKEINTRESOURCEA(icon_resource_id));
    window_class.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    window_class.lpszMenuName = nullptr;
    window_class.lpszClassName = desc.name;
    if (!RegisterClassA(&window_class)) return false;
    state.procedure = desc.procedure;
    return true;
}

bool unregister_window_class(const char* name) {
    if (!name || !UnregisterClassA(name, instance())) return false;
    state.procedure = nullptr;
    return true;
}

bool change_display_mode(const DisplayMode& mode) {
    DEVMODEA request;
    std::memset(&request, 0, sizeof request);
    request.dmSize = display_mode_request_size;
    request.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    request.dmPelsWidth = static_cast<DWORD>(mode.width);
    request.dmPelsHeight = static_cast<DWORD>(mode.height);
    request.dmBitsPerPel = static_cast<DWORD>(mode.bits_per_pixel);
    return ChangeDisplaySettingsA(&request, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL;
}

void restore_display_mode() { ChangeDisplaySettingsA(nullptr, 0); }

Window* create_window(const WindowDesc& desc, const PixelFormat&) {
    DWORD ex_style, style;
    if (desc.style == WindowStyle::popup) {
        ex_style = WS_EX_APPWINDOW;
        style = WS_POPUP;
    } else {
        ex_style = WS_EX_APPWINDOW | WS_EX_CLIENTEDGE;
        style = WS_OVERLAPPEDWINDOW;
    }
    // The user cannot resize, minimise or maximise the window from its frame. The outer size is
    // worked out for the style the window is created with: a frame adjusted for the resizable
    // border it no longer has would leave the client area a few pixels off the requested size.
    style &= ~static_cast<DWORD>(WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
    RECT rect{0, 0, desc.client_width, desc.client_height};
    AdjustWindowRectEx(&rect, style, FALSE, ex_style);
    HWND hwnd = CreateWindowExA(ex_style, desc.class_name, desc.title ? desc.title : "", style, desc.x, desc.y,
                                rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr, instance(),
                                nullptr);
    return window_of(hwnd);
}

bool destroy_window(Window* window) { return window && DestroyWindow(hwnd_of(window)) != 0; }
void show_window(Window* window) { ShowWindow(hwnd_of(window), SW_SHOW); }
void set_foreground_window(Window* window) { SetForegroundWindow(hwnd_of(window)); }
void set_focus(Window* window) { SetFocus(hwnd_of(window)); }
void show_cursor(bool show) { ShowCursor(show ? TRUE : FALSE); }

// The window procedure refuses the screen saver and monitor power-off commands; telling the system
// that the display is in use also keeps idle timers from asking.
void inhibit_screen_saver(bool inhibit) {
    SetThreadExecutionState(inhibit ? (ES_CONTINUOUS | ES_DISPLAY_REQUIRED) : ES_CONTINUOUS);
}

DeviceContext* get_device_context(Window* window) {
    if (!window) return nullptr;
    return reinterpret_cast<DeviceContext*>(GetDC(hwnd_of(window)));
}
bool release_device_context(Window* window, DeviceContext* dc) {
    return ReleaseDC(hwnd_of(window), hdc_of(dc)) != 0;
}

PIXELFORMATDESCRIPTOR pixel_format_request(const PixelFormat& format) {
    PIXELFORMATDESCRIPTOR request;
    std::memset(&request, 0, sizeof request);
    request.nSize = sizeof request;
    request.nVersion = 1;
    request.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | (format.double_buffer ? PFD_DOUBLEBUFFER : 0);
    request.iPixelType = PFD_TYPE_RGBA;
    request.cColorBits = static_cast<BYTE>(format.color_bits);
    request.cDepthBits = static_cast<BYTE>(format.depth_bits);
    request.iLayerType = PFD_MAIN_PLANE;
    return request;
}

int choose_pixel_format(DeviceContext* dc, const PixelFormat& format) {
    if (!dc) return 0;
    const PIXELFORMATDESCRIPTOR request = pixel_format_request(format);
    return ChoosePixelFormat(hdc_of(dc), &request);
}
bool set_pixel_format(DeviceContext* dc, int index, const PixelFormat& format) {
    if (!dc || index == 0) return false;
    const PIXELFORMATDESCRIPTOR request = pixel_format_request(format);
    return SetPixelFormat(hdc_of(dc), index, &request) != 0;
}

GlContext* create_gl_context(DeviceContext* dc) {
    if (!dc) return nullptr;
    return reinterpret_cast<GlContext*>(wglCreateContext(hdc_of(dc)));
}
bool make_current(DeviceContext* dc, GlContext* context) {
    return wglMakeCurrent(hdc_of(dc), hglrc_of(context)) != 0;
}
bool delete_gl_context(GlContext* context) { return context && wglDeleteContext(hglrc_of(context)) != 0; }
void swap_buffers(DeviceContext* dc) {
    if (dc) SwapBuffers(hdc_of(dc));
}

// wglGetProcAddress knows only what lies beyond OpenGL 1.1 (and some drivers answer 1, 2, 3 or -1
// for what they do not know); the 1.1 names are the opengl32 module's own exports.
void* get_proc_address(const char* name) {
    PROC found = wglGetProcAddress(name);
    const intptr_t value = reinterpret_cast<intptr_t>(found);
    if (value == 0 || value == 1 || value == 2 || value == 3 || value == -1) {
        HMODULE opengl = GetModuleHandleA("opengl32.dll");
        found = opengl ? GetProcAddress(opengl, name) : nullptr;
    }
    return reinterpret_cast<void*>(found);
}

// Takes the next queued message of the thread. Sent messages (activation, size, close, system
// commands) reach the window procedure from inside PeekMessageA; queued ones (keys) reach it when
// they are dispatched.
bool peek_message(Message* out) {
    MSG message;
    if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) return false;
    if (message.message == WM_QUIT) {
        state.pending_valid = false;
        *out = Message{MessageKind::quit, static_cast<uint32_t>(message.wParam), 0};
        return true;
    }
    state.pending = message;
    state.pending_valid = true;
    if (!translate(message.message, message.wParam, message.lParam, out)) *out = Message{};
    return true;
}

intptr_t dispatch_message(const Message& message) {
    if (state.pending_valid) {
        state.pending_valid = false;
        TranslateMessage(&state.pending);
        return static_cast<intptr_t>(DispatchMessageA(&state.pending));
    }
    // A message that did not come from the queue goes straight to the program's procedure.
    return state.procedure ? state.procedure(nullptr, message) : 0;
}

void post_quit_message(int exit_code) { PostQuitMessage(exit_code); }

void message_box(const char* caption, const char* text, MessageBoxIcon icon) {
    if (!dialogs_disabled()) {
        const UINT kind = icon == MessageBoxIcon::error     ? MB_ICONERROR
                          : icon == MessageBoxIcon::warning ? MB_ICONWARNING
                                                            : MB_ICONINFORMATION;
        if (MessageBoxA(nullptr, text ? text : "", caption ? caption : "", MB_OK | kind) != 0) return;
    }
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    std::fflush(stderr);
}

int64_t performance_frequency() {
    LARGE_INTEGER frequency;
    return QueryPerformanceFrequency(&frequency) ? static_cast<int64_t>(frequency.QuadPart) : 1;
}
int64_t performance_counter() {
    LARGE_INTEGER counter;
    return QueryPerformanceCounter(&counter) ? static_cast<int64_t>(counter.QuadPart) : 0;
}

const PlatformBackend win32_backend = {
    PLATFORM_BACKEND_TABLE("win32", win32),
    nullptr,  // DirectSound plays from the ring itself: nothing between it and the card to watch
};

// A program of the window subsystem started from a console has no standard streams: it takes the
// parent's console for them, so --help, --version and error lines show there. Streams that are
// already connected (redirected to a file or a pipe, or Wine's) are left alone.
struct ParentConsole {
    ParentConsole() {
        const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE), err = GetStdHandle(STD_ERROR_HANDLE);
        const bool have_out = out && out != INVALID_HANDLE_VALUE;
        const bool have_err = err && err != INVALID_HANDLE_VALUE;
        if ((have_out && have_err) || !AttachConsole(ATTACH_PARENT_PROCESS)) return;
        if (!have_out) std::freopen("CONOUT$", "w", stdout);
        if (!have_err) std::freopen("CONOUT$", "w", stderr);
    }
};
const ParentConsole parent_console;

}  // namespace
}  // namespace win32

const PlatformBackend& native_backend() { return win32::win32_backend; }

void raise_current_thread_priority() { SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST); }

}  // namespace platform
