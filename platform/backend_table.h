// The backend table of a native backend, whose entry points carry the same names in every backend:
// the window, context, message, message box and counter entries as they stand, the sound device's
// with the backend's prefix (sdl2_open_sound_device, ...). The sound health entry, which only some
// backends have, follows the macro in the table.
#pragma once

#define PLATFORM_BACKEND_TABLE(name, prefix)                                                                  \
    name, register_window_class, unregister_window_class, change_display_mode, restore_display_mode,          \
        create_window, destroy_window, show_window, set_foreground_window, set_focus, show_cursor,             \
        inhibit_screen_saver, get_device_context, release_device_context, choose_pixel_format,                 \
        set_pixel_format, create_gl_context, make_current, delete_gl_context, swap_buffers, get_proc_address, \
        peek_message, dispatch_message, post_quit_message, message_box, performance_frequency,                \
        performance_counter, prefix##_open_sound_device, prefix##_sound_play_looping,                         \
        prefix##_sound_get_play_cursor, prefix##_sound_lock, prefix##_sound_unlock, prefix##_sound_restore,    \
        prefix##_close_sound_device
