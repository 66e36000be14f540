// The production's entry in a web page: the live run driven by the browser's animation frames, the
// stills of the deterministic mode and the offline sound render, called from the page's script.
#include <emscripten/emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/html5.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "app/command_line.h"
#include "app/deterministic_run.h"
#include "app/gl_window.h"
#include "app/message_loop.h"
#include "app/production_hooks.h"
#include "audio/audio_output.h"
#include "director/director.h"
#include "director/frame_clock.h"
#include "director/music_sync.h"
#include "app/production_source.h"
#include "gl/shell_state.h"
#include "music/builtin_tune.h"
#include "music/tune_player.h"
#include "platform/web/web_platform.h"
#include "production/production_text.h"
#include "shaders/glsl_es.h"

namespace {

EM_JS(void, page_first_frame, (), { Module.driftwaneFirstFrame(); });
EM_JS(void, page_end_screen, (), { Module.driftwaneEnd(); });
EM_JS(void, page_still_done, (), { window.driftwaneStill = 'done'; });
EM_JS(void, page_still_failed, (), { window.driftwaneStill = 'failed'; });

// The still mode keeps the page responsive: it advances this long per animation frame.
constexpr double still_slice_ms = 40.0;

bool draw_live_frame() { return draw_frame(true); }

void begin_shell(bool show_overlay) {
    shell.done = false;
    // A page cannot take the display: the production draws at 1280 x 720 into the canvas, which
    // the page scales to the window; full screen is the user's click.
    shell.fullscreen = false;
    shell.windowed_width = 1280;
    shell.windowed_height = 720;
    shell.show_overlay = show_overlay;
}

// The page has one thread: the output's fill cycle, which a thread runs every 21 ms on the
// desktop, runs on a timer of the same period between frames (a frame slower than the ring would
// otherwise let stale sound play), and once more at the start of every frame, so the ring is full
// up to the play cursor when the frame reads the position.
long fill_timer = 0;

void fill_tick(void*) { audio_output_fill_cycle(audio_output); }

EM_BOOL live_frame(double, void*) {
    audio_output_fill_cycle(audio_output);
    int exit_code = 0;
    if (run_message_loop_pass(draw_live_frame, gl_device_context(), &exit_code)) {
        static bool first = true;
        if (first) page_first_frame();
        first = false;
        return EM_TRUE;
    }
    emscripten_clear_interval(fill_timer);
    shut_down_production();
    page_end_screen();
    return EM_FALSE;
}

struct StillRun {
    int64_t target_frame = 0;
};
StillRun still;

// Frames before the still skip their drawing, as with --screenshot; the still's frame stays on the
// canvas.
EM_BOOL still_frame(double, void*) {
    const double started = emscripten_get_now();
    while (emscripten_get_now() - started < still_slice_ms) {
        if (!deterministic_pump()) {
            page_still_failed();
            return EM_FALSE;
        }
        const bool draw = deterministic_frame_index() >= still.target_frame;
        deterministic_frame(draw);
        if (draw) {
            page_first_frame();
            page_still_done();
            return EM_FALSE;
        }
        deterministic_step();
    }
    return EM_TRUE;
}

// A production named in the page's address: its text and shader files as the page fetched them,
// by the names the production gives them; the shaders are converted to GLSL ES as they are built.
std::map<std::string, std::string> page_files;
std::map<std::string, std::string> converted_shaders;

const char* page_shader_text(const std::string& path, int* added_lines) {
    const auto file = page_files.find(path);
    if (file == page_files.end()) return nullptr;
    std::string& es = converted_shaders[path];
    es = convert_to_glsl_es(file->second, ShaderStage::fragment);
    *added_lines = added_line_count(file->second, es);
    return es.c_str();
}

}  // namespace

extern "C" {

// A file of the production the page plays, fetched by the page.
EMSCRIPTEN_KEEPALIVE void driftwane_add_file(const char* path, const char* text) { page_files[path] = text; }

// Plays the production text added as `path` instead of the built-in one; 0 (errors on the console)
// when it does not compile.
EMSCRIPTEN_KEEPALIVE int driftwane_use_production(const char* path) {
    const auto file = page_files.find(path);
    if (file == page_files.end()) {
        std::fprintf(stderr, "driftwane: the page has no production %s\n", path);
        return 0;
    }
    if (!install_production_text(file->second, path)) return 0;
    set_production_shader_source(page_shader_text);
    return 1;
}

// The live production, once the page has its sound (or has given up on it).
EMSCRIPTEN_KEEPALIVE int driftwane_start_live(int show_overlay) {
    begin_shell(show_overlay != 0);
    use_caller_thread_live_audio();
    WindowRequest request;
    if (!create_gl_window(production_title(), request, production_startup_hooks())) {
        shut_down_after_failed_start();
        page_end_screen();
        return 0;
    }
    build_production_shaders();
    director_music_ready();
    fill_timer = emscripten_set_interval(fill_tick, audio_wake_ms, nullptr);
    emscripten_request_animation_frame_loop(live_frame, nullptr);
    return 1;
}

// Draws exactly the frame of production time `seconds` at 60 frames per second, as --screenshot.
EMSCRIPTEN_KEEPALIVE int driftwane_start_still(double seconds) {
    begin_shell(false);
    platform::web::keep_drawing_buffer(true);
    AppOptions options;
    options.fps = 60;
    if (!deterministic_begin(options, nullptr)) {
        page_still_failed();
        return 0;
    }
    still.target_frame = std::llround(seconds * options.fps);
    emscripten_request_animation_frame_loop(still_frame, nullptr);
    return 1;
}

// `samples` stereo samples of the built-in tune from its start into out (2 * samples floats), by
// a player of its own so that a live run goes on undisturbed.
EMSCRIPTEN_KEEPALIVE int driftwane_render_audio(float* out, uint32_t samples) {
    static TunePlayer* player = new TunePlayer();
    tune_player_set_time_unit(*player, 1000);
    if (!tune_player_open(*player, builtin_tune, builtin_tune_size, 44100)) return 0;
    tune_player_play_from(*player, 0);
    for (uint32_t done = 0; done < samples;) {
        const uint32_t n = samples - done < audio_ring_samples ? samples - done : audio_ring_samples;
        tune_player_render(*player, out + 2 * static_cast<size_t>(done), n);
        done += n;
    }
    tune_player_close(*player);
    return 1;
}

EMSCRIPTEN_KEEPALIVE int driftwane_frame_count() { return frame_clock.frame_count; }
EMSCRIPTEN_KEEPALIVE int driftwane_overlay_shown() { return shell.show_overlay ? 1 : 0; }
// The production time of the last frame drawn: what the screens show, taken from the sound heard.
EMSCRIPTEN_KEEPALIVE double driftwane_demo_time() { return sync_state.demo_time; }

}  // extern "C"
