#include "app/production.h"
#include "app/production_length.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/capture/capture.h"
#include "app/deterministic_run.h"
#include "app/capture/frame_readback.h"
#include "app/gl_window.h"
#include "app/message_loop.h"
#include "app/png_file.h"
#include "app/production_hooks.h"
#include "app/tune_file.h"
#if DRIFTWANE_TUNE_SOURCES
#include "app/tune_watch.h"
#endif
#include "audio/audio_output.h"
#include "director/director.h"
#include "director/director_state.h"
#include "director/screen_texts.h"
#include "gl/shell_state.h"
#include "platform/platform.h"
#include "platform/safe_file.h"

namespace {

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

bool live_loop_running = false;

// A library may end the process from inside the loop: Xlib calls exit() when the X server goes
// away. The audio thread must stop before the static objects go (a running std::thread would
// terminate the process instead), and the user hears why the sound stopped.
void stop_audio_at_exit() {
    if (!live_loop_running) return;
    live_loop_running = false;
    std::fprintf(stderr, "driftwane: ended from outside the main loop (the display connection was lost?); "
                         "sound stopped\n");
    audio_output_close(audio_output);
}

// The live loop: messages first, a frame on every idle pass.
int run_live(const AppOptions& options) {
    if (const char* reason = platform::missing_display_reason()) {
        std::fprintf(stderr,
                     "driftwane: no display to show the production on (%s); --screenshot and --capture "
                     "render without one\n",
                     reason);
        return 1;
    }
    if (!create_gl_window(screen_texts[0], window_request(options), production_startup_hooks())) {
        // Start-up failed after the output may have been started: close it here too. The reason
        // has been shown (the "GLSL ERROR!" box, or the system's message on standard error).
        shut_down_after_failed_start();
        return 1;
    }
    static const bool registered = std::atexit(stop_audio_at_exit) == 0;
    (void)registered;
    live_loop_running = true;
    draw_frame();
    platform::backend().swap_buffers(gl_device_context());
    if (options.from > 0.0) {
        // Start in the middle: the music is seeked, and the schedule catches up one screen per
        // frame with every screen set up on the way, without drawing those frames.
        const int target = director_seek(static_cast<float>(options.from));
        for (int i = 0; i < screen_count && director_state.screen_index != target; ++i) draw_frame(false);
    }
    const int exit_code = run_message_loop(draw_live_frame, gl_device_context());
    live_loop_running = false;
    shut_down_production();
    return exit_code;
}

// Frames before a screenshot skip their drawing; each requested frame is read back and written.
int run_screenshots(const AppOptions& options) {
    if (!deterministic_begin(options, nullptr)) return 1;
    const int w = shell.window_width, h = shell.window_height;
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
    frame_readback_begin(w, h);
    int next = 0;
    int exit_code = 0;
    auto frame_of = [&](int i) { return std::llround(options.screenshots[i].seconds * options.fps); };
    while (next < options.screenshot_count && deterministic_pump()) {
        const int64_t frame = deterministic_frame_index();
        const bool draw = frame >= frame_of(next);
        deterministic_frame(draw);
        if (draw) {
            frame_readback_start();
            frame_readback_collect(pixels.data());
            for (; next < options.screenshot_count && frame_of(next) <= frame; ++next)
                if (!write_png_rgb(options.screenshots[next].path, pixels.data(), w, h)) exit_code = 1;
            deterministic_present();
        }
        deterministic_step();
    }
    frame_readback_end();
    deterministic_end();
    return exit_code;
}

}  // namespace

int run_production(const AppOptions& options) {
    if (!options.capture && options.from >= production_seconds) {
        std::fprintf(stderr, "driftwane: --from %.3f is beyond the end of the production (%.2f s)\n", options.from,
                     production_seconds);
        return 2;
    }
    if (options.from >= 0.0 && options.screenshot_count > 0) {
        std::fprintf(stderr, "driftwane: --from applies to a live run or a capture, not to screenshots\n");
        return 2;
    }
    std::string error;
    for (int i = 0; options.tune && i < options.screenshot_count; ++i)
        if (!output_differs_from_input(options.screenshots[i].path, options.tune, error)) {
            std::fprintf(stderr, "driftwane: %s\n", error.c_str());
            return 1;
        }
    prepare_shell(options);
    if (options.tune) {
        const uint8_t* image = nullptr;
        uint32_t length = 0;
        if (!load_tune_file(options.tune, &image, &length)) return 1;
        // No output may replace a file the song was built from.
        bool outputs_new = !options.capture || output_differs_from_inputs(options.capture, tune_file_inputs(), error);
        for (int i = 0; outputs_new && i < options.screenshot_count; ++i)
            outputs_new = output_differs_from_inputs(options.screenshots[i].path, tune_file_inputs(), error);
        if (!outputs_new) {
            std::fprintf(stderr, "driftwane: %s\n", error.c_str());
            return 1;
        }
        use_tune_image(image, length);
#if DRIFTWANE_TUNE_SOURCES
        if (options.watch) {
            if (!start_tune_watch(options.tune, image, length)) return 1;
            use_tune_fill(tune_watch_fill);
        }
#else
        if (options.watch) std::fprintf(stderr, "driftwane: --watch is not in this build; the tune plays as loaded\n");
#endif
    }
    int code = 0;
    if (options.capture) code = run_capture(options);
    else code = options.deterministic() ? run_screenshots(options) : run_live(options);
#if DRIFTWANE_TUNE_SOURCES
    stop_tune_watch();
#endif
    return code;
}
