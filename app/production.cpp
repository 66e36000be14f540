#include "app/production.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "app/gl_window.h"
#include "app/message_loop.h"
#include "app/png_file.h"
#include "app/tune_file.h"
#include "audio/audio_output.h"
#include "director/director.h"
#include "director/screen_texts.h"
#include "gl/shell_state.h"
#include "music/builtin_tune.h"
#include "music/tune_player.h"
#include "platform/platform.h"
#include "platform/virtual_clock.h"
#include "platform/virtual_sound.h"

namespace {

// What start-up plays, and how the output runs: on its own thread (live) or once per frame on the
// main thread (deterministic).
struct MusicSource {
    const uint8_t* image = builtin_tune;
    uint32_t length = builtin_tune_size;
    AudioThreading threading = AudioThreading::own_thread;
};
MusicSource music_source;

void set_up_schedule() { director_set_up_schedule(); }

void start_music() {
    tune_player_set_time_unit(tune_player, 1000);
    tune_player_open(tune_player, music_source.image, music_source.length, 44100);
    audio_output_start(audio_output, tune_player_fill, &tune_player, gl_window(), music_source.threading);
}

void stop_music() { audio_output_close(audio_output); }

const StartupHooks startup_hooks = {set_up_schedule, start_music, stop_music};

void shut_down() {
    audio_output_close(audio_output);
    tune_player_close(tune_player);
    kill_gl_window();
}

WindowRequest window_request(const AppOptions& options) {
    WindowRequest request;
    if (options.width > 0) {
        request.width = options.width;
        request.height = options.height;
    }
    return request;
}

void prepare_shell(const AppOptions& options) {
    const WindowRequest request = window_request(options);
    shell.done = false;
    shell.fullscreen = !options.window;
    // --window opens at the production's size rather than the small remembered size.
    if (options.window) {
        shell.windowed_width = request.width;
        shell.windowed_height = request.height;
    }
    shell.show_overlay = options.show_overlay;
}

bool draw_live_frame() { return draw_frame(true); }

// The live loop: messages first, a frame on every idle pass.
int run_live(const AppOptions& options) {
    const auto& os = platform::backend();
    if (!create_gl_window(screen_texts[0], window_request(options), startup_hooks)) {
        // Start-up failed after the output may have been started: close it here too.
        audio_output_close(audio_output);
        tune_player_close(tune_player);
        return 0;
    }
    draw_frame();
    os.swap_buffers(gl_device_context());

    const int exit_code = run_message_loop(draw_live_frame, gl_device_context());
    shut_down();
    return exit_code;
}

// Reads the back buffer of the frame just drawn and writes it, top row first.
bool save_screenshot(const char* path, std::vector<uint8_t>& pixels, std::vector<uint8_t>& flipped) {
    const int w = shell.window_width, h = shell.window_height;
    const size_t row = static_cast<size_t>(w) * 3;
    pixels.resize(row * static_cast<size_t>(h));
    flipped.resize(pixels.size());
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    for (int y = 0; y < h; ++y)
        std::copy_n(pixels.data() + row * static_cast<size_t>(h - 1 - y), row, flipped.data() + row * static_cast<size_t>(y));
    return write_png_rgb(path, flipped.data(), w, h);
}

// The deterministic run: the clock steps exactly one frame per pass, the audio output's fill cycle
// runs once per frame on this thread, and frames before a screenshot skip their drawing.
int run_screenshots(const AppOptions& options) {
    const auto& native = platform::backend();
    platform::enable_virtual_clock(options.fps);
    platform::enable_virtual_sound_device(nullptr);
    music_source.threading = AudioThreading::caller;
    const auto& os = platform::backend();
    (void)native;

    if (!create_gl_window(screen_texts[0], window_request(options), startup_hooks)) {
        audio_output_close(audio_output);
        tune_player_close(tune_player);
        return 1;
    }
    std::vector<uint8_t> pixels, flipped;
    int next = 0;
    int exit_code = 0;
    while (next < options.screenshot_count && !shell.done) {
        platform::Message message;
        while (os.peek_message(&message)) {
            if (message.kind == platform::MessageKind::quit) shell.done = true;
            else os.dispatch_message(message);
        }
        if (shell.done || shell.keys[platform::vk_escape] || shell.key_pressed[platform::vk_escape]) break;

        const int64_t frame = platform::virtual_clock_frames();
        const int64_t wanted = std::llround(options.screenshots[next].seconds * options.fps);
        const bool draw = frame >= wanted;
        draw_frame(draw);
        if (draw) {
            while (next < options.screenshot_count &&
                   std::llround(options.screenshots[next].seconds * options.fps) <= frame) {
                if (!save_screenshot(options.screenshots[next].path, pixels, flipped)) exit_code = 1;
                ++next;
            }
            os.swap_buffers(gl_device_context());
        }
        platform::advance_virtual_clock();
        audio_output_fill_cycle(audio_output);
    }
    shut_down();
    return exit_code;
}

}  // namespace

int run_production(const AppOptions& options) {
    prepare_shell(options);
    if (options.tune) {
        if (!load_tune_file(options.tune, &music_source.image, &music_source.length)) return 1;
    }
    return options.deterministic() ? run_screenshots(options) : run_live(options);
}
