#include "platform/platform.h"

#include <cstdlib>
#include <cstring>

namespace platform {
namespace {
const PlatformBackend* current = nullptr;
}

const PlatformBackend& backend() { return current ? *current : native_backend(); }

void set_platform_backend(const PlatformBackend* replacement) { current = replacement; }

bool dialogs_disabled() {
    const char* value = std::getenv("DRIFTWANE_NO_DIALOGS");
    return value && std::strcmp(value, "0") != 0 && value[0] != '\0';
}

}  // namespace platform
