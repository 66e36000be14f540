/*
 * The table is built at compile time, indexed by SDL scancode and holding Windows virtual-key
 * codes; the public lookup checks the range and reads one entry. Left and right modifiers share a
 * code, as do the two Enter keys, so a caller cannot tell them apart.
 */
#include "platform/sdl2/sdl2_keys.h"

#include <SDL2/SDL_scancode.h>

#include <array>

#include "platform/platform.h"

namespace platform::sdl2 {
namespace {

using KeyTable = std::array<uint8_t, SDL_NUM_SCANCODES>;

constexpr KeyTable make_key_table() {
    // Zeroed first, so a scancode not assigned below reads 0, the "no code" answer.
    KeyTable table{};
    for (int i = 0; i < 26; ++i) table[SDL_SCANCODE_A + i] = static_cast<uint8_t>('A' + i);
    // SDL places 0 after 9, not before 1, so '0' needs its own line.
    for (int i = 0; i < 9; ++i) table[SDL_SCANCODE_1 + i] = static_cast<uint8_t>('1' + i);
    table[SDL_SCANCODE_0] = '0';
    for (int i = 0; i < 12; ++i) table[SDL_SCANCODE_F1 + i] = static_cast<uint8_t>(vk_f1 + i);
    table[SDL_SCANCODE_RETURN] = vk_return;
    table[SDL_SCANCODE_KP_ENTER] = vk_return;
    table[SDL_SCANCODE_ESCAPE] = vk_escape;
    table[SDL_SCANCODE_BACKSPACE] = vk_back;
    table[SDL_SCANCODE_TAB] = vk_tab;
    table[SDL_SCANCODE_SPACE] = vk_space;
    table[SDL_SCANCODE_PAUSE] = vk_pause;
    table[SDL_SCANCODE_INSERT] = vk_insert;
    table[SDL_SCANCODE_HOME] = vk_home;
    table[SDL_SCANCODE_PAGEUP] = vk_prior;
    table[SDL_SCANCODE_DELETE] = vk_delete;
    table[SDL_SCANCODE_END] = vk_end;
    table[SDL_SCANCODE_PAGEDOWN] = vk_next;
    table[SDL_SCANCODE_RIGHT] = vk_right;
    table[SDL_SCANCODE_LEFT] = vk_left;
    table[SDL_SCANCODE_DOWN] = vk_down;
    table[SDL_SCANCODE_UP] = vk_up;
    table[SDL_SCANCODE_LCTRL] = vk_control;
    table[SDL_SCANCODE_RCTRL] = vk_control;
    table[SDL_SCANCODE_LSHIFT] = vk_shift;
    table[SDL_SCANCODE_RSHIFT] = vk_shift;
    table[SDL_SCANCODE_LALT] = vk_menu;
    table[SDL_SCANCODE_RALT] = vk_menu;
    return table;
}

constexpr KeyTable key_table = make_key_table();

}  // namespace

uint32_t virtual_key_of_scancode(int scancode) {
    // Checked while still signed: cast first, -1 would become a huge index.
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return 0;
    return key_table[static_cast<size_t>(scancode)];
}

}  // namespace platform::sdl2
