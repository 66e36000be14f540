#include "app/message_loop.h"

#include "gl/shell_state.h"

namespace {

bool key_went_down(uint32_t key) { return shell.keys[key] != 0 || shell.key_pressed[key] != 0; }

}  // namespace

int run_message_loop(FrameFunction frame, platform::DeviceContext* device_context) {
    const auto& os = platform::backend();
    int exit_code = 0;
    while (!shell.done) {
        platform::Message message;
        if (os.peek_message(&message)) {
            if (message.kind == platform::MessageKind::quit) {
                shell.done = true;
                exit_code = static_cast<int>(message.wparam);
            } else {
                os.dispatch_message(message);
            }
            continue;
        }
        // The queue is empty: an idle pass.
        bool present = true;
        if (shell.active && !frame()) {
            shell.done = true;
            present = false;
        }
        if (present) {
            if (key_went_down(platform::vk_escape))
                shell.done = true;  // the frame just rendered is not presented
            else
                os.swap_buffers(device_context);  // also while minimised: the old frame stays
        }
        if (key_went_down(platform::vk_f1)) {
            shell.show_overlay = !shell.show_overlay;
            shell.keys[platform::vk_f1] = 0;
            shell.key_pressed[platform::vk_f1] = 0;
        }
    }
    return exit_code;
}
