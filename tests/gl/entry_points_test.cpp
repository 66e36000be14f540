/*
 * Checks how the GL function table is filled, using the recording backend to see which names are
 * asked for and to hide one of them. The first test compares names, order and the pointer stored
 * in each slot; the second expects a GlslError for a missing function that is called and no error
 * for one that is not. SetUp has already filled the table once, so each test clears the recorded
 * names before loading again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gl/gl_entry_points.h"
#include "gl/gl_resources.h"
#include "gl/glsl_error.h"
#include "gl_test_support.h"

namespace {

using EntryPointsTest = GlTest;

// The table as a row of pointers, to pair each slot with its name (all members are function
// pointers of one size).
void* slot(int index) {
    void* value = nullptr;
    // Copying the bytes avoids reading a function pointer through a void pointer's type, which the
    // aliasing rules forbid. `index` must be below gl_entry_point_count.
    std::memcpy(&value, reinterpret_cast<const char*>(&gl_entry_points) + index * sizeof(void*), sizeof value);
    return value;
}

TEST_F(EntryPointsTest, FetchesEveryNameInOrderIntoItsOwnSlot) {
    // One pointer per name with no other members, so that slot(i) covers exactly the whole table.
    static_assert(sizeof(GlEntryPoints) == gl_entry_point_count * sizeof(void*));
    RecordingBackend::clear_requests();
    resources.load_gl_entry_points();
    const char* const expected[gl_entry_point_count] = {
        "glCreateShader", "glDeleteShader", "glAttachShader", "glDetachShader", "glCompileShader",
        "glGetShaderiv", "glGetShaderInfoLog", "glShaderSource", "glCreateProgram", "glDeleteProgram",
        "glLinkProgram", "glUseProgram", "glGetProgramiv", "glGetProgramInfoLog", "glGetUniformLocationARB",
        "glUniform1f", "glUniform2f", "glUniform3f", "glUniform4f", "glUniform1i", "glUniform2i",
        "glUniform3i", "glUniform4i", "glUniformMatrix4fv", "glGetAttribLocation", "glVertexAttrib1f",
        "glVertexAttrib2f", "glVertexAttrib3f", "glVertexAttrib4f", "glGenFramebuffersEXT",
        "glBindFramebufferEXT", "glDeleteFramebuffersEXT", "glGenRenderbuffersEXT", "glBindRenderbufferEXT",
        "glDeleteRenderbuffersEXT", "glFramebufferTexture2DEXT", "glFramebufferRenderbufferEXT",
        "glCheckFramebufferStatusEXT", "glRenderbufferStorageEXT", "glActiveTextureARB", "glDrawBuffers",
    };
    // A different count would pair names with the wrong slots, so the test stops here instead of
    // comparing them.
    ASSERT_EQ(RecordingBackend::requested_count, gl_entry_point_count);
    for (int i = 0; i < gl_entry_point_count; ++i) {
        EXPECT_STREQ(RecordingBackend::requested[i], expected[i]) << "entry " << i + 1;
        EXPECT_EQ(slot(i), platform::native_backend().get_proc_address(expected[i])) << expected[i];
    }
}

struct MissingCase {
    const char* name;
    // True when loading must throw if this entry is missing, false when it must go through without
    // it.
    bool fails;
};

TEST_F(EntryPointsTest, AMissingEntryThatIsCalledFailsWithTheHookText) {
    const MissingCase cases[] = {
        {"glCreateShader", true},       {"glCompileShader", true},          {"glGetShaderInfoLog", true},
        {"glGetUniformLocationARB", true}, {"glUniform2f", true},           {"glBindFramebufferEXT", true},
        {"glRenderbufferStorageEXT", true}, {"glActiveTextureARB", true},
        // fetched but never called
        {"glUniform4i", false},         {"glUniformMatrix4fv", false},      {"glVertexAttrib2f", false},
        {"glDrawBuffers", false},
    };
    for (const MissingCase& c : cases) {
        // From here on the recording backend answers null for this one name and passes the others
        // to the native lookup.
        RecordingBackend::missing_entry_point = c.name;
        RecordingBackend::clear_requests();
        // Stays empty when nothing is thrown, which is the result expected for the entries that
        // are not called.
        std::string raised;
        try {
            resources.load_gl_entry_points();
        } catch (const GlslError& error) {
            raised = error.text;
        }
        if (c.fails)
            EXPECT_EQ(raised, "Failed to hook OpenGL 2.0 functions.\nIs OpenGL 2.0 available on this machine?\n")
                << c.name;
        else
            EXPECT_EQ(raised, "") << c.name;
    }
    // Without "glCreateShader" nothing else is asked for.
    RecordingBackend::missing_entry_point = "glCreateShader";
    RecordingBackend::clear_requests();
    EXPECT_THROW(resources.load_gl_entry_points(), GlslError);
    EXPECT_EQ(RecordingBackend::requested_count, 1);
}

}  // namespace
