// windows-checks.exe: checks of the Windows backend that run under Wine (tests/windows/wine_smoke.py
// starts it with an X display and, for the sound part, a PulseAudio server).
//   resources  the executable's resources hold the same shader texts and atlas pixels as the
//              embedded arrays of the Linux build, and the icon
//   messages   window messages reach the program's procedure as the contract's messages, and only
//              those; the quit message ends the queue with its code
//   display    the full-screen mode change is accepted for the screen's own size only
//   sound      the DirectSound ring: cleared whole, playing, a cursor that moves at the output
//              rate, regions split at the ring's end
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "assets/atlas_image.h"
#include "platform/platform.h"
#include "shaders/shader_sources.h"

namespace {

// Counts failed conditions over all the checks named on one command line; main derives the exit
// code from it.
int failures = 0;

// A failed condition is printed and counted, but the function carries on, so code that depends on
// the condition has to test it again, as check_messages does with the window. The do-while wrapper
// makes the macro a single statement, which lets it follow an if without braces. The message
// arguments are evaluated only on failure.
#define CHECK(condition, ...)                                      \
    do {                                                           \
        if (!(condition)) {                                        \
            std::printf("FAILED %s:%d: %s: ", __FILE__, __LINE__, #condition); \
            std::printf(__VA_ARGS__);                              \
            std::printf("\n");                                     \
            ++failures;                                            \
        }                                                          \
    } while (0)

// Each id needs both a SHADER resource and an embedded text. The ids 315, 321 and 377 must stay
// out of this list, since check_resources expects them to be absent.
constexpr int shader_ids[] = {316, 317, 318, 319, 320, 332, 341, 349, 350, 354,
                              355, 356, 357, 359, 361, 363, 364, 368, 375, 376};

void check_resources() {
    for (int id : shader_ids) {
        uint32_t size = 0;
        const char* resource = static_cast<const char*>(platform::load_resource("SHADER", id, &size));
        const char* embedded = shader_source_text(id);
        CHECK(resource != nullptr, "no SHADER resource %d", id);
        CHECK(embedded != nullptr, "no embedded text %d", id);
        // CHECK does not leave the loop, and strlen and memcmp below must not be given a null
        // pointer.
        if (!resource || !embedded) continue;
        // strlen leaves out the terminating zero, so the resource has to be stored without one.
        CHECK(size == std::strlen(embedded), "resource %d holds %u bytes, the text %zu", id, size, std::strlen(embedded));
        CHECK(std::memcmp(resource, embedded, size) == 0, "resource %d differs from the embedded text", id);
    }
    // Ids between the stored ones hold nothing.
    for (int id : {315, 321, 377}) {
        // Starts at 1 so that the check also proves that a failed load sets the size to 0.
        uint32_t size = 1;
        CHECK(platform::load_resource("SHADER", id, &size) == nullptr && size == 0, "SHADER %d should not exist", id);
    }

    uint32_t size = 0;
    const void* atlas = platform::load_resource("BITMAP", 259, &size);
    CHECK(atlas != nullptr, "no bitmap resource 259");
    CHECK(size == static_cast<uint32_t>(atlas_image_size), "the atlas bitmap holds %u bytes", size);
    // The bytes are compared only when the sizes agree, which keeps the index inside both arrays.
    if (atlas && size == static_cast<uint32_t>(atlas_image_size)) {
        const uint8_t* a = static_cast<const uint8_t*>(atlas);
        // Stays -1 while the images agree; the loop stops at the first differing byte, so the
        // message can name its position.
        int first_difference = -1;
        for (int i = 0; i < atlas_image_size && first_difference < 0; ++i)
            if (a[i] != atlas_image[i]) first_difference = i;
        CHECK(first_difference < 0, "the atlas bitmap differs from the embedded atlas at byte %d", first_difference);
    }
    // A second load hands back the same pixels.
    uint32_t again = 0;
    // Compares addresses, not contents: the second load has to return the very pointer of the
    // first.
    CHECK(platform::load_resource("BITMAP", 259, &again) == atlas && again == size, "the atlas loads twice");
    CHECK(platform::load_resource("BITMAP", 260, &size) == nullptr, "bitmap 260 should not exist");

    CHECK(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(220)) != nullptr, "no icon resource 220");
}

// Filled by record and emptied before each sent case and before the queued keys, so that a search
// sees only the messages of its own step.
std::vector<platform::Message> received;

intptr_t record(platform::Window*, const platform::Message& message) {
    received.push_back(message);
    return 0;
}

// Works through the life of one window: register the class, create, send, post, destroy,
// unregister. The steps build on each other, and the refused calls in between are tested at the
// moment when the state makes them invalid.
void check_messages() {
    const platform::PlatformBackend& os = platform::native_backend();
    platform::WindowClassDesc window_class;
    window_class.name = "quillmoth";
    window_class.procedure = record;
    CHECK(os.register_window_class(window_class), "register the class");
    CHECK(!os.register_window_class(window_class), "a second registration of the same class is refused");

    platform::WindowDesc desc;
    desc.class_name = "quillmoth";
    desc.title = "windows checks";
    desc.style = platform::WindowStyle::overlapped;
    desc.client_width = 320;
    desc.client_height = 180;
    platform::Window* window = os.create_window(desc, platform::PixelFormat{});
    CHECK(window != nullptr, "create the window");
    if (!window) return;
    // The native backend's Window pointer is the HWND itself, which lets the test call Win32
    // directly on the window.
    HWND hwnd = reinterpret_cast<HWND>(window);
    RECT client{};
    GetClientRect(hwnd, &client);
    // GetClientRect reports left and top as 0, so right and bottom are the width and height. The
    // requested size is that of the area inside the frame, not of the whole window.
    CHECK(client.right == 320 && client.bottom == 180, "client area %ldx%ld, wanted 320x180", client.right,
          client.bottom);

    // Sent messages reach the procedure directly, with their parameters.
    struct Case {
        UINT message;
        WPARAM wparam;
        LPARAM lparam;
        platform::MessageKind kind;  // none: must not reach the procedure
        // The value after translation, which can differ from the one sent: system commands arrive
        // as the platform's own constants.
        uint32_t want_wparam;
    };
    // Activation must keep its high word: MAKEWPARAM(WA_INACTIVE, 1) is 0x10000. Windows uses the
    // low four bits of a system command's wparam itself, so SC_MONITORPOWER | 2 must still be
    // recognised as the monitor command. The window has to survive WM_CLOSE, because later steps
    // post keys to it and destroy it.
    const Case cases[] = {
        {WM_SIZE, 0, MAKELPARAM(640, 360), platform::MessageKind::size, 0},
        {WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), 0, platform::MessageKind::activate, 0x10000},
        {WM_SYSCOMMAND, SC_SCREENSAVE, 0, platform::MessageKind::sys_command, platform::sys_command_screen_save},
        {WM_SYSCOMMAND, SC_MONITORPOWER | 2, 2, platform::MessageKind::sys_command, platform::sys_command_monitor_power},
        {WM_SYSCOMMAND, SC_RESTORE, 0, platform::MessageKind::none, 0},
        {WM_CLOSE, 0, 0, platform::MessageKind::close, 0},
        {WM_USER + 5, 1, 2, platform::MessageKind::none, 0},
    };
    for (const Case& c : cases) {
        received.clear();
        SendMessageA(hwnd, c.message, c.wparam, c.lparam);
        bool found = false;
        // The message is searched for by kind, as handling one sent message can cause others to be
        // recorded too.
        for (const platform::Message& m : received)
            if (m.kind == c.kind) {
                found = true;
                CHECK(m.wparam == c.want_wparam, "message 0x%x: wparam 0x%x, wanted 0x%x", c.message, m.wparam,
                      c.want_wparam);
                // The width is in the low word and the height in the high word: 640 is 0x280 and
                // 360 is 0x168, which gives 0x01680280.
                if (c.message == WM_SIZE) CHECK(m.lparam == (640u | (360u << 16)), "size lparam 0x%x", m.lparam);
            }
        // A message that must stay out has no kind to look for, so it is recognised by its wparam,
        // for example 1 for WM_USER + 5. A recorded system command counts as a leak as well.
        if (c.kind == platform::MessageKind::none) {
            bool reached = false;
            for (const platform::Message& m : received)
                if (m.kind == platform::MessageKind::sys_command || m.wparam == c.wparam) reached = true;
            CHECK(!reached, "message 0x%x (0x%llx) should go to default processing", c.message,
                  static_cast<unsigned long long>(c.wparam));
        } else {
            CHECK(found, "message 0x%x did not reach the procedure", c.message);
        }
    }

    // Queued key messages: taken by peek_message, delivered by dispatch_message.
    received.clear();
    // Posted messages wait in the queue until they are peeked. Windows hands out the quit message
    // only after the posted ones, so both keys should be dispatched before the loop below ends.
    PostMessageA(hwnd, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    PostMessageA(hwnd, WM_KEYUP, VK_F1, static_cast<LPARAM>(0xC03B0001));
    os.post_quit_message(7);
    platform::Message message;
    int quit_code = -1;
    // peek_message returns at once when nothing is waiting; the limit of 1000 rounds ends the loop
    // even if the quit message never comes. A quit_code of -1 means that none has been seen.
    for (int guard = 0; guard < 1000 && quit_code < 0; ++guard) {
        if (!os.peek_message(&message)) continue;
        if (message.kind == platform::MessageKind::quit)
            quit_code = static_cast<int>(message.wparam);
        else
            os.dispatch_message(message);
    }
    CHECK(quit_code == 7, "quit code %d", quit_code);
    bool escape_down = false, f1_up = false;
    for (const platform::Message& m : received) {
        if (m.kind == platform::MessageKind::key_down && m.wparam == platform::vk_escape) escape_down = true;
        if (m.kind == platform::MessageKind::key_up && m.wparam == platform::vk_f1) f1_up = true;
    }
    CHECK(escape_down && f1_up, "key messages: escape down %d, F1 up %d", escape_down, f1_up);

    // The order matters here: the class is refused while the window exists, and the same call must
    // succeed once the window is destroyed.
    CHECK(!os.unregister_window_class("quillmoth"), "a class cannot go while its window lives");
    CHECK(os.destroy_window(window), "destroy the window");
    CHECK(!os.destroy_window(window), "a destroyed window cannot be destroyed again");
    CHECK(os.unregister_window_class("quillmoth"), "unregister the class");
}

// On a 1280 x 720 screen (the test's Xvfb) that mode is accepted; a size the display does not
// offer is refused.
void check_display() {
    const platform::PlatformBackend& os = platform::native_backend();
    CHECK(os.change_display_mode(platform::DisplayMode{1280, 720, 32}), "1280 x 720 x 32 is refused");
    os.restore_display_mode();
    CHECK(!os.change_display_mode(platform::DisplayMode{1234, 567, 32}), "1234 x 567 x 32 is accepted");
    // Restores even though the mode should have been refused, so that a wrongly accepted one does
    // not remain for the size check below or for later checks.
    os.restore_display_mode();
    CHECK(GetSystemMetrics(SM_CXSCREEN) == 1280 && GetSystemMetrics(SM_CYSCREEN) == 720,
          "the desktop mode is %dx%d after the restore", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
}

void check_sound() {
    const platform::PlatformBackend& os = platform::native_backend();
    // At 176400 bytes per second the ring lasts about 0.37 s, longer than the 0.3 s sleep below. A
    // smaller ring or a longer sleep would let the cursor lap it, and the distance moved could no
    // longer be told.
    const uint32_t ring = 65536;
    platform::SoundDevice* device = os.open_sound_device(platform::SoundFormat{2, 44100, 16}, ring, nullptr);
    CHECK(device != nullptr, "open the sound device");
    if (!device) return;

    platform::SoundRegion region;
    CHECK(os.sound_lock(device, 0, ring, &region) == platform::SoundResult::ok, "lock the whole ring");
    CHECK(region.first && region.first_bytes == ring && region.second_bytes == 0, "whole ring: %u + %u bytes",
          region.first_bytes, region.second_bytes);
    // Zero is silence for signed 16-bit samples, so the looping playback below makes no noise.
    if (region.first) std::memset(region.first, 0, region.first_bytes);
    CHECK(os.sound_unlock(device, region) == platform::SoundResult::ok, "unlock the ring");

    // The region starts 1024 bytes before the end, so the remaining 4096 - 1024 = 3072 bytes must
    // come as a second piece.
    CHECK(os.sound_lock(device, ring - 1024, 4096, &region) == platform::SoundResult::ok, "lock across the end");
    CHECK(region.first_bytes == 1024 && region.second_bytes == 3072 && region.second != nullptr,
          "wrapped region: %u + %u bytes", region.first_bytes, region.second_bytes);
    CHECK(os.sound_unlock(device, region) == platform::SoundResult::ok, "unlock the wrapped region");
    // Valid offsets run from 0 to ring - 1, so the ring size itself is the first one to be
    // refused. Nothing is locked afterwards, hence no unlock.
    CHECK(os.sound_lock(device, ring, 16, &region) == platform::SoundResult::failed, "an offset past the ring");

    CHECK(os.sound_play_looping(device) == platform::SoundResult::ok, "play");
    uint32_t first = 0, last = 0;
    CHECK(os.sound_get_play_cursor(device, &first) == platform::SoundResult::ok, "read the cursor");
    // Sleep may take longer than asked, so the expected distance is worked out from the measured
    // time.
    const int64_t frequency = os.performance_frequency();
    const int64_t start = os.performance_counter();
    Sleep(300);
    CHECK(os.sound_get_play_cursor(device, &last) == platform::SoundResult::ok, "read the cursor again");
    const double seconds = static_cast<double>(os.performance_counter() - start) / static_cast<double>(frequency);
    // Adding the ring size handles a cursor that passed the end: from 60000 to 47384 gives 47384 -
    // 60000 + 65536 = 52920 bytes.
    const uint32_t moved = (last - first + ring) % ring;
    // Two channels of 2 bytes at 44100 Hz make 176400 bytes per second, so 0.3 s should move the
    // cursor by 52920 bytes. The check accepts a distance between half and one and a half times
    // the expected one.
    const double expected = seconds * 176400.0;
    std::printf("sound: the cursor moved %u bytes in %.3f s (%.0f expected)\n", moved, seconds, expected);
    CHECK(moved > expected * 0.5 && moved < expected * 1.5, "cursor moved %u bytes, about %.0f expected", moved,
          expected);
    CHECK(os.sound_restore(device) == platform::SoundResult::ok, "restore a buffer that is not lost");
    os.close_sound_device(device);
}

}  // namespace

// Runs the named checks in the order given and adds up their failures. An unknown name ends the
// run with 2 on the spot, after the checks before it have run and without the summary line.
int main(int argc, char** argv) {
    bool any = false;
    for (int i = 1; i < argc; ++i) {
        any = true;
        if (std::strcmp(argv[i], "resources") == 0)
            check_resources();
        else if (std::strcmp(argv[i], "messages") == 0)
            check_messages();
        else if (std::strcmp(argv[i], "display") == 0)
            check_display();
        else if (std::strcmp(argv[i], "sound") == 0)
            check_sound();
        else {
            std::printf("unknown check %s\n", argv[i]);
            return 2;
        }
    }
    if (!any) {
        std::printf("usage: windows-checks.exe resources|messages|display|sound...\n");
        return 2;
    }
    std::printf("%s: %d failure(s)\n", failures ? "FAILED" : "passed", failures);
    std::fflush(stdout);
    // The count is reduced to 1, so that two failures are not mistaken for the exit code 2 of a
    // wrong command line.
    return failures ? 1 : 0;
}
