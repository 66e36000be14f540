/*
 * Drives the production frame by frame on a virtual clock and sound device instead of real ones.
 * After a successful begin, the caller repeats pump, frame, optionally present, then step, and
 * finishes with end. The devices and audio settings go in before the window is created, because
 * start-up already starts the music through them.
 */
#include "app/deterministic_run.h"

#include "app/gl_window.h"
#include "app/production_hooks.h"
#include "audio/audio_output.h"
#include "director/director.h"
#include "app/production_source.h"
#include "gl/shell_state.h"
#include "platform/platform.h"
#include "platform/virtual_clock.h"
#include "platform/virtual_sound.h"

bool deterministic_begin(const AppOptions& options, const char* wav_path) {
    platform::enable_virtual_clock(options.fps);
    if (!platform::enable_virtual_sound_device(wav_path)) return false;
    use_caller_thread_audio();
    // Without a recording path nobody hears the sound, so silence is played in place of the tune.
    use_silent_audio(wav_path == nullptr);
    // A recording never takes over the display: it runs in a window of the requested size.
    shell.fullscreen = false;
    // With full screen off, create_gl_window takes its size from these shell fields, not from the
    // request.
    shell.windowed_width = options.width > 0 ? options.width : 1280;
    shell.windowed_height = options.height > 0 ? options.height : 720;
    WindowRequest request;
    request.width = shell.windowed_width;
    request.height = shell.windowed_height;
    if (!create_gl_window(production_title(), request, production_startup_hooks())) {
        // The failed create_gl_window has already released its window and context; the audio
        // output and the tune player are still to be closed.
        shut_down_after_failed_start();
        return false;
    }
    build_production_shaders();
    director_music_ready();
    return true;
}

bool deterministic_pump() {
    const auto& os = platform::backend();
    platform::Message message;
    while (os.peek_message(&message)) {
        if (message.kind == platform::MessageKind::quit)
            shell.done = true;
        else
            os.dispatch_message(message);
    }
    return !shell.done && !shell.keys[platform::vk_escape] && !shell.key_pressed[platform::vk_escape];
}

void deterministic_frame(bool draw) { draw_frame(draw); }

void deterministic_present() { platform::backend().swap_buffers(gl_device_context()); }

void deterministic_step() {
    // The clock goes first: filling before it would work from the previous frame's play cursor.
    platform::advance_virtual_clock();
    audio_output_fill_cycle(audio_output);
}

int64_t deterministic_frame_index() { return platform::virtual_clock_frames(); }

void deterministic_end() { shut_down_production(); }
