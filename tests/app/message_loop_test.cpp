#include <gtest/gtest.h>

#include <algorithm>

#include "app/message_loop.h"
#include "app/window_proc.h"
#include "fake_platform.h"
#include "gl/shell_state.h"

namespace {

using platform::Message;
using platform::MessageKind;

int frames = 0;
int frames_until_false = -1;
bool count_frame() {
    ++frames;
    return frames != frames_until_false;
}

Message key(MessageKind kind, uint32_t code) { return Message{kind, code, 0}; }

class app_message_loop : public ::testing::Test {
protected:
    void SetUp() override {
        shell = ShellState{};
        frames = 0;
        frames_until_false = -1;
        fake().procedure = window_proc;
    }
    FakePlatform& fake() { return guard.fake(); }
    int presents() {
        return static_cast<int>(std::count(guard.fake().calls.begin(), guard.fake().calls.end(), "swap_buffers"));
    }
    int run() { return run_message_loop(count_frame, nullptr); }
    FakePlatformGuard guard;
};

// A tap whose key-up arrives in the same burst as its key-down still ends the loop, on the next
// idle pass, and that pass's frame is not presented.
TEST_F(app_message_loop, escape_tap_ends_on_the_next_idle_pass_without_presenting) {
    fake().bursts = {{key(MessageKind::key_down, 27), key(MessageKind::key_up, 27)}};
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(frames, 2);      // one idle pass before the burst, one after it
    EXPECT_EQ(presents(), 1);  // only the first
}

TEST_F(app_message_loop, held_escape_ends_too) {
    fake().bursts = {{key(MessageKind::key_down, 27)}};
    run();
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(presents(), 1);
}

TEST_F(app_message_loop, close_ends_with_the_quit_code) {
    fake().bursts = {{}, {}, {Message{MessageKind::close, 0, 0}}};
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(fake().called("post_quit_message:0"));
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(presents(), 3);
}

TEST_F(app_message_loop, f1_toggles_once_per_key_down) {
    fake().bursts = {
        {key(MessageKind::key_down, 112), key(MessageKind::key_up, 112)},  // tap: on
        {key(MessageKind::key_down, 112)},                                 // press: off
        {key(MessageKind::key_down, 112)},                                 // auto-repeat: on
        {key(MessageKind::key_up, 112)},                                   // release: stays on
        {key(MessageKind::key_down, 27)},
    };
    std::vector<bool> seen;
    static std::vector<bool>* log = nullptr;
    log = &seen;
    run_message_loop(
        [] {
            log->push_back(shell.show_overlay);
            return true;
        },
        nullptr);
    // The state each idle pass's frame saw: a pass toggles after its frame, so the effect of the
    // burst before pass n shows from pass n + 1.
    EXPECT_EQ(seen, (std::vector<bool>{false, false, true, false, true, true}));
}

TEST_F(app_message_loop, minimised_window_renders_nothing_but_still_presents) {
    fake().bursts = {{Message{MessageKind::activate, 1u << 16, 0}}, {}, {}, {Message{MessageKind::activate, 1, 0}},
                     {key(MessageKind::key_down, 27)}};
    run();
    EXPECT_EQ(frames, 3);      // before minimising, after restoring, and the Escape pass
    EXPECT_EQ(presents(), 5);  // every idle pass but the last
}

TEST_F(app_message_loop, frame_returning_false_ends_without_presenting) {
    frames_until_false = 3;
    run();
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(presents(), 2);
}

}  // namespace
