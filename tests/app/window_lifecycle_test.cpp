/*
 * Runs window creation against the recording fake with chosen platform calls failing, then reads
 * the recorded calls and the global shell to see what was undone. Every test stops creation early,
 * at class registration or at make-current, so none ends with a finished window. The failure list
 * must be filled in before create_gl_window runs.
 */
#include <gtest/gtest.h>

#include "app/gl_window.h"
#include "fake_platform.h"
#include "gl/shell_state.h"

namespace {

void no_hook() {}
// The hooks do nothing and record nothing, so the expected call lists hold platform calls alone.
const StartupHooks hooks = {no_hook, no_hook, no_hook};

class app_window_lifecycle : public ::testing::Test {
protected:
    // The shell is global and creation both reads and changes it, so a cleared fullscreen flag
    // would otherwise leak into the next test.
    void SetUp() override { shell = ShellState{}; }
    FakePlatform& fake() { return guard.fake(); }
    FakePlatformGuard guard;
};

// A failing make-current during creation: everything created so far is released in reverse order
// and the display mode is back, with no message.
TEST_F(app_window_lifecycle, failed_make_current_leaves_nothing_behind) {
    // Only the first make-current fails; "make_current:release" is a separate name, so the release
    // during teardown succeeds and no message box appears.
    fake().failing = {"make_current"};
    EXPECT_FALSE(create_gl_window("Quillmoth - Driftwane", WindowRequest{}, hooks));
    const std::vector<std::string> expected = {
        "register_window_class", "change_display_mode", "show_cursor:0", "create_window",
        "get_device_context", "choose_pixel_format", "set_pixel_format", "create_gl_context", "make_current",
        // teardown
        "restore_display_mode", "show_cursor:1", "make_current:release", "delete_gl_context",
        "release_device_context", "destroy_window", "unregister_window_class", "inhibit_screen_saver"};
    EXPECT_EQ(fake().calls, expected);
    EXPECT_TRUE(fake().message_boxes().empty());
    EXPECT_EQ(shell.window_width, 1280);
    EXPECT_EQ(shell.window_height, 720);
    EXPECT_EQ(shell.layout.ui_scale, 3);
    EXPECT_EQ(shell.windowed_width, 800);  // leaving full screen restores the windowed size
}

TEST_F(app_window_lifecycle, refused_mode_gives_a_window_of_the_same_size_with_the_cursor) {
    // Make-current fails as well so that teardown runs; without that, the absence of
    // restore_display_mode would prove little.
    fake().failing = {"change_display_mode", "make_current"};
    EXPECT_FALSE(create_gl_window("t", WindowRequest{}, hooks));
    EXPECT_FALSE(shell.fullscreen);
    EXPECT_EQ(shell.window_width, 1280);
    EXPECT_FALSE(fake().called("show_cursor:0"));
    EXPECT_FALSE(fake().called("restore_display_mode"));  // nothing to restore
}

TEST_F(app_window_lifecycle, class_registration_failure_releases_nothing) {
    fake().failing = {"register_window_class"};
    EXPECT_FALSE(create_gl_window("t", WindowRequest{}, hooks));
    // Nothing had been acquired yet, so the failed registration must be the only call, with no
    // teardown after it.
    EXPECT_EQ(fake().calls, std::vector<std::string>{"register_window_class"});
}

TEST_F(app_window_lifecycle, windowed_request_uses_the_windowed_size) {
    shell.fullscreen = false;
    fake().failing = {"make_current"};
    create_gl_window("t", WindowRequest{}, hooks);
    // The size comes from the shell's windowed fields; the same default request gives 1280 in full
    // screen.
    EXPECT_EQ(shell.window_width, 800);
    EXPECT_EQ(shell.window_height, 450);
    EXPECT_EQ(shell.layout.ui_scale, 2);
    EXPECT_EQ(fake().index_of("change_display_mode"), -1);
}

// Each failed release reports its own text in a "SHUTDOWN ERROR" box, and teardown runs on.
TEST_F(app_window_lifecycle, every_failed_release_is_reported_in_order) {
    // Six calls fail but five boxes are expected: the make-current that fails during creation
    // shows none, and the rest report in teardown order.
    fake().failing = {"make_current",           "make_current:release", "delete_gl_context",
                      "release_device_context", "destroy_window",       "unregister_window_class"};
    create_gl_window("t", WindowRequest{}, hooks);
    const std::vector<std::string> expected = {
        "SHUTDOWN ERROR:Release Of DC And RC Failed.", "SHUTDOWN ERROR:Release Rendering Context Failed.",
        "SHUTDOWN ERROR:Release Device Context Failed.", "SHUTDOWN ERROR:Could Not Release hWnd.",
        "SHUTDOWN ERROR:Could Not Unregister Class."};
    EXPECT_EQ(fake().message_boxes(), expected);
}

TEST_F(app_window_lifecycle, other_sizes_follow_the_formulas) {
    fake().failing = {"make_current"};
    create_gl_window("t", WindowRequest{1920, 1080}, hooks);
    EXPECT_EQ(shell.window_width, 1920);
    // Both 1920 / 400 and 1080 / 225 are 4.8, which is cut to 4.
    EXPECT_EQ(shell.layout.ui_scale, 4);
    EXPECT_EQ(shell.layout.band_height, 11);
}

}  // namespace
