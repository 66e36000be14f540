#include "app/message_loop.h"

#include "gl/shell_state.h"

namespace {

bool key_went_down(uint32_t key) { return shell.keys[key] != 0 || shell.key_pressed[key] != 0; }

// Takes one message; true when there was one. The quit message ends the loop.
bool take_message(int* exit_code) {
    const auto& os = platform::backend();
    platform::Message message;
    if (!os.peek_message(&message)) return false;
    if (message.kind == platform::MessageKind::quit) {
        shell.done = true;
        *exit_code = static_cast<int>(message.wparam);
    } else {
        os.dispatch_message(message);
    }
    return true;
}

// The queue is empty: an idle pass.
void idle_pass(FrameFunction frame, platform::DeviceContext* device_context) {
    bool present = true;
    if (shell.active && !frame()) {
        shell.done = true;
        present = false;
    }
    if (present) {
        if (key_went_down(platform::vk_escape))
            shell.done = true;  // the frame just rendered is not presented
        else
            platform::backend().swap_buffers(device_context);  // also while minimised: the old frame stays
    }
    if (key_went_down(platform::vk_f1)) {
        shell.show_overlay = !shell.show_overlay;
        shell.keys[platform::vk_f1] = 0;
        shell.key_pressed[platform::vk_f1] = 0;
    }
}

}  // namespace

int run_message_loop(FrameFunction frame, platform::DeviceContext* device_context) {
    int exit_code = 0;
    while (!shell.done) {
        if (take_message(&exit_code)) continue;
        idle_pass(frame, device_context);
    }
    return exit_code;
}

bool run_message_loop_pass(FrameFunction frame, platform::DeviceContext* device_context, int* exit_code) {
    while (!shell.done && take_message(exit_code)) {
    }
    if (!shell.done) idle_pass(frame, device_context);
    return !shell.done;
}
