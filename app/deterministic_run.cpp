#include "app/deterministic_run.h"

#include <GL/gl.h>

#include <algorithm>
#include <vector>

#include "app/gl_window.h"
#include "app/production_hooks.h"
#include "audio/audio_output.h"
#include "director/director.h"
#include "director/screen_texts.h"
#include "gl/shell_state.h"
#include "platform/platform.h"
#include "platform/virtual_clock.h"
#include "platform/virtual_sound.h"

namespace {
std::vector<uint8_t> bottom_up;  // read-back buffer, sized once
}

bool deterministic_begin(const AppOptions& options, const char* wav_path) {
    platform::enable_virtual_clock(options.fps);
    if (!platform::enable_virtual_sound_device(wav_path)) return false;
    use_caller_thread_audio();
    // A recording never takes over the display: it runs in a window of the requested size.
    shell.fullscreen = false;
    shell.windowed_width = options.width > 0 ? options.width : 1280;
    shell.windowed_height = options.height > 0 ? options.height : 720;
    WindowRequest request;
    request.width = shell.windowed_width;
    request.height = shell.windowed_height;
    if (!create_gl_window(screen_texts[0], request, production_startup_hooks())) {
        shut_down_after_failed_start();
        return false;
    }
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
    platform::advance_virtual_clock();
    audio_output_fill_cycle(audio_output);
}

int64_t deterministic_frame_index() { return platform::virtual_clock_frames(); }

void deterministic_read_frame(uint8_t* rgb, int width, int height) {
    const size_t row = static_cast<size_t>(width) * 3;
    bottom_up.resize(row * static_cast<size_t>(height));
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, bottom_up.data());
    for (int y = 0; y < height; ++y)
        std::copy_n(bottom_up.data() + row * static_cast<size_t>(height - 1 - y), row, rgb + row * static_cast<size_t>(y));
}

void deterministic_end() { shut_down_production(); }
