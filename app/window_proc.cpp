/*
 * Turns window messages into changes of the shared shell state, or into a quit request for the
 * platform backend. One function acts on a message and returns 0; the other only tells, without
 * side effects, whether default processing should have it. Their switches run over the same
 * message kinds, so a kind added to one needs its place in the other.
 */
#include "app/window_proc.h"

#include "gl/shell_state.h"

using platform::Message;
using platform::MessageKind;

bool window_proc_passes_on(const Message& message) {
    switch (message.kind) {
        case MessageKind::activate:
        case MessageKind::close:
        case MessageKind::key_down:
        case MessageKind::key_up:
        case MessageKind::size:
            return false;
        case MessageKind::sys_command:
            return message.wparam != platform::sys_command_screen_save &&
                   message.wparam != platform::sys_command_monitor_power;
        default:
            return true;
    }
}

intptr_t window_proc(platform::Window*, const Message& message) {
    switch (message.kind) {
        case MessageKind::activate:
            // Only the high half of wparam counts: 0x00010001 shifts to 1 and clears active, while
            // a window that merely loses focus, with wparam 0, stays active.
            shell.active = (message.wparam >> 16) == 0;  // false while minimised
            return 0;
        case MessageKind::sys_command:
            // Screen saver and monitor power-off are swallowed; other commands pass on.
            return 0;
        case MessageKind::close:
            platform::backend().post_quit_message(0);
            return 0;
        case MessageKind::key_down:
            shell.keys[message.wparam & 0xFF] = 1;
            // Releasing a key clears keys but not key_pressed, so a short tap still leaves its
            // mark here.
            shell.key_pressed[message.wparam & 0xFF] = 1;
            return 0;
        case MessageKind::key_up:
            shell.keys[message.wparam & 0xFF] = 0;
            return 0;
        case MessageKind::size: {
            // Only recorded: targets keep their start-up size, the next viewport uses the new one.
            const int width = static_cast<int>(message.lparam & 0xFFFF);
            // The height sits above the low 16 bits: lparam 0x02D00500 gives 1280 x 720.
            const int height = static_cast<int>(message.lparam >> 16);
            shell.windowed_width = shell.window_width = width;
            shell.windowed_height = shell.window_height = height;
            return 0;
        }
        default:
            return 0;
    }
}
