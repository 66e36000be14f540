/*
 * Turns a browser key code string into a Windows virtual-key number by trying letters, digits and
 * function keys as patterns, then searching a fixed table; null or an unmatched string gives 0.
 */
#include "platform/web/web_keys.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace platform::web {
namespace {

struct NamedKey {
    const char* code;
    uint32_t key;
};

// Left and right modifiers share one value, as do the two Enter keys, so the result does not tell
// a caller which was pressed.
const NamedKey named_keys[] = {
    {"Escape", vk_escape},     {"Enter", vk_return},      {"NumpadEnter", vk_return}, {"Backspace", vk_back},
    {"Tab", vk_tab},           {"Space", vk_space},       {"Pause", vk_pause},        {"Insert", vk_insert},
    {"Delete", vk_delete},     {"Home", vk_home},         {"End", vk_end},            {"PageUp", vk_prior},
    {"PageDown", vk_next},     {"ArrowLeft", vk_left},    {"ArrowUp", vk_up},         {"ArrowRight", vk_right},
    {"ArrowDown", vk_down},    {"ShiftLeft", vk_shift},   {"ShiftRight", vk_shift},   {"ControlLeft", vk_control},
    {"ControlRight", vk_control}, {"AltLeft", vk_menu},   {"AltRight", vk_menu},
};

}  // namespace

uint32_t virtual_key_of_code(const char* code) {
    if (!code) return 0;
    // "KeyA".."KeyZ", "Digit0".."Digit9", "F1".."F12".
    if (std::strncmp(code, "Key", 3) == 0 && code[3] >= 'A' && code[3] <= 'Z' && code[4] == '\0')
        return static_cast<uint32_t>(code[3]);
    // A digit's character code is also its virtual-key number, so "Digit7" gives 0x37.
    if (std::strncmp(code, "Digit", 5) == 0 && code[5] >= '0' && code[5] <= '9' && code[6] == '\0')
        return static_cast<uint32_t>(code[5]);
    int function_key = 0;
    char rest = 0;
    // The %c catches trailing text: "F5x" makes sscanf return 2 and fails, while "F5" returns 1
    // and gives vk_f1 + 4.
    if (code[0] == 'F' && std::sscanf(code + 1, "%d%c", &function_key, &rest) == 1 && function_key >= 1 &&
        function_key <= 12)
        return vk_f1 + static_cast<uint32_t>(function_key - 1);
    for (const NamedKey& k : named_keys)
        if (std::strcmp(k.code, code) == 0) return k.key;
    return 0;
}

}  // namespace platform::web
