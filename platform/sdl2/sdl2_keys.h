// Translation of SDL scancodes to Windows virtual-key codes, by table.
#pragma once

#include <cstdint>

namespace platform::sdl2 {

// Virtual-key code of an SDL scancode; 0 for keys the production has no code for.
uint32_t virtual_key_of_scancode(int scancode);

}  // namespace platform::sdl2
