/*
 * Holds the process-wide backend choice and answers display and dialog questions from the
 * environment, which is read anew at each call.
 */
#include "platform/platform.h"

#include <cstdlib>
#include <cstring>

namespace platform {
namespace {
const PlatformBackend* current = nullptr;
}

const PlatformBackend& backend() { return current ? *current : native_backend(); }

void set_platform_backend(const PlatformBackend* replacement) { current = replacement; }

const char* missing_display_reason() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && driver[0] != '\0') return nullptr;  // chosen by the user, visible or not
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as unset.
    if ((!x || !*x) && (!wayland || !*wayland)) return "neither DISPLAY nor WAYLAND_DISPLAY is set";
#endif
    return nullptr;
}

// Unset, empty and exactly "0" leave dialogs enabled; any other value, "00" or "no" included,
// disables them.
bool dialogs_disabled() {
    const char* value = std::getenv("DRIFTWANE_NO_DIALOGS");
    return value && std::strcmp(value, "0") != 0 && value[0] != '\0';
}

}  // namespace platform
