// Browser key codes to the virtual-key codes the window procedure reads.
#include <gtest/gtest.h>

#include "platform/web/web_keys.h"

namespace {

TEST(WebKeys, CodesMapToVirtualKeys) {
    const struct {
        const char* code;
        uint32_t key;
    } cases[] = {
        {"Escape", 27}, {"F1", 112}, {"F12", 123}, {"KeyA", 'A'}, {"KeyZ", 'Z'}, {"Digit0", '0'},
        {"Digit9", '9'}, {"Space", 32}, {"Enter", 13}, {"ArrowLeft", 37}, {"ShiftRight", 16},
        // Not translated: the production never sees them.
        {"F13", 0}, {"F0", 0}, {"F1x", 0}, {"Key", 0}, {"KeyAB", 0}, {"Keya", 0}, {"Digit10", 0},
        {"MetaLeft", 0}, {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::web::virtual_key_of_code(c.code), c.key) << c.code;
    EXPECT_EQ(platform::web::virtual_key_of_code(nullptr), 0u);
}

}  // namespace
