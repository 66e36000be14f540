/*
 * Feeds single messages straight to the window procedure and checks what they change in the global
 * shell or post to the platform. The fixture resets the shell and installs a new fake for each
 * test, so key flags and sizes don't carry over. No message loop runs here, so a posted quit is
 * only recorded.
 */
#include <gtest/gtest.h>

#include "app/window_proc.h"
#include "fake_platform.h"
#include "gl/shell_state.h"

namespace {

using platform::Message;
using platform::MessageKind;

class app_window_proc : public ::testing::Test {
protected:
    void SetUp() override { shell = ShellState{}; }
    FakePlatformGuard guard;
};

TEST_F(app_window_proc, activation_follows_the_minimised_word) {
    // The minimised flag is the high word of the first parameter and the activation state the low
    // word, so 1 << 16 means minimised and 1 means plainly activated.
    window_proc(nullptr, Message{MessageKind::activate, 1u << 16, 0});
    EXPECT_FALSE(shell.active);
    window_proc(nullptr, Message{MessageKind::activate, 1, 0});
    EXPECT_TRUE(shell.active);
    window_proc(nullptr, Message{MessageKind::activate, 0, 0});  // focus lost, not minimised
    EXPECT_TRUE(shell.active);
}

TEST_F(app_window_proc, keys_set_and_clear_their_flag) {
    window_proc(nullptr, Message{MessageKind::key_down, platform::vk_f1, 0});
    window_proc(nullptr, Message{MessageKind::key_down, platform::vk_escape, 0});
    EXPECT_EQ(shell.keys[112], 1u);
    EXPECT_EQ(shell.keys[27], 1u);
    // Flags are indexed by virtual key code, so releasing F1 (112) must leave Escape (27) set.
    window_proc(nullptr, Message{MessageKind::key_up, platform::vk_f1, 0});
    EXPECT_EQ(shell.keys[112], 0u);
    EXPECT_EQ(shell.keys[27], 1u);
}

TEST_F(app_window_proc, close_posts_quit_with_code_zero) {
    EXPECT_EQ(window_proc(nullptr, Message{MessageKind::close, 0, 0}), 0);
    EXPECT_TRUE(guard.fake().called("post_quit_message:0"));
}

TEST_F(app_window_proc, size_records_both_sizes_and_nothing_else) {
    const ScreenLayout before = shell.layout;
    // Width is the low word and height the high word of the second parameter.
    window_proc(nullptr, Message{MessageKind::size, 0, 1024u | (576u << 16)});
    EXPECT_EQ(shell.window_width, 1024);
    EXPECT_EQ(shell.window_height, 576);
    EXPECT_EQ(shell.windowed_width, 1024);
    EXPECT_EQ(shell.windowed_height, 576);
    // A size message alone doesn't recompute the layout, so the scale must match the copy taken
    // before it.
    EXPECT_EQ(shell.layout.ui_scale, before.ui_scale);
}

TEST_F(app_window_proc, message_table) {
    // Of the system commands, screen saver and monitor power are held back while minimise is
    // passed on. The procedure itself returns 0 for every row, whichever way passes_on goes.
    const struct {
        Message message;
        bool passes_on;
    } table[] = {
        {{MessageKind::activate, 0, 0}, false},
        {{MessageKind::sys_command, platform::sys_command_screen_save, 0}, false},
        {{MessageKind::sys_command, platform::sys_command_monitor_power, 0}, false},
        {{MessageKind::sys_command, 0xF020 /* minimise */, 0}, true},
        {{MessageKind::close, 0, 0}, false},
        {{MessageKind::key_down, 65, 0}, false},
        {{MessageKind::key_up, 65, 0}, false},
        {{MessageKind::size, 0, 0}, false},
        {{MessageKind::none, 0, 0}, true},
    };
    for (const auto& row : table) {
        EXPECT_EQ(window_proc_passes_on(row.message), row.passes_on) << static_cast<int>(row.message.kind);
        EXPECT_EQ(window_proc(nullptr, row.message), 0);
    }
    // Only the close message posts anything.
    EXPECT_EQ(guard.fake().calls.size(), 1u);
}

}  // namespace
