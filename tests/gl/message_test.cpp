/*
 * Checks that format_glsl_error_message puts a fixed heading before the given text and cuts the
 * result to fit its buffer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gl/startup.h"

namespace {

TEST(GlslErrorMessage, PrefixesTheTextAndCutsAtTheBuffer) {
    char buffer[glsl_error_message_size];
    format_glsl_error_message(buffer, "short\n");
    EXPECT_STREQ(buffer, "A bloody error occurred during GLSL init!\n\nshort\n");

    const std::string long_text(1000, 'x');
    format_glsl_error_message(buffer, long_text.c_str());
    // The heading takes 43 characters, so 468 of the x's fit before the terminator at index 511.
    EXPECT_EQ(std::strlen(buffer), 511u);
    EXPECT_EQ(std::string(buffer, 43), "A bloody error occurred during GLSL init!\n\n");
    EXPECT_EQ(buffer[510], 'x');
}

}  // namespace
