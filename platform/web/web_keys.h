// Browser key codes (KeyboardEvent.code: the physical key, whatever the layout) to Windows
// virtual-key codes.
#pragma once

#include <cstdint>

namespace platform::web {

// 0 when the key is not one we translate.
uint32_t virtual_key_of_code(const char* code);

}  // namespace platform::web
