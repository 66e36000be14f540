/*
 * Checks that load_shader_source hands back a new, caller-owned copy of the built-in text for each
 * listed id, and null for two ids outside the list.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "gl/gl_resources.h"
#include "shaders/shader_sources.h"

namespace {

TEST(LoadShaderSource, ReturnsAFreshCopyOfTheBuiltInTextForEachId) {
    const int ids[] = {316, 317, 318, 319, 320, 332, 341, 349, 350, 354, 355,
                       356, 357, 359, 361, 363, 364, 368, 375, 376};
    for (int id : ids) {
        const char* original = shader_source_text(id);
        ASSERT_NE(original, nullptr) << id;
        char* copy = resources.load_shader_source(id);
        ASSERT_NE(copy, nullptr) << id;
        EXPECT_NE(copy, original) << "a copy the caller owns";
        EXPECT_STREQ(copy, original) << id;
        // The copy is an array, so it takes delete[] and not delete.
        delete[] copy;
    }
    EXPECT_EQ(resources.load_shader_source(321), nullptr);
    EXPECT_EQ(resources.load_shader_source(0), nullptr);
}

}  // namespace
