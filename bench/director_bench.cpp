// draw_frame's drawing at 1280 x 720 for every screen of the schedule, on whatever GL the
// platform gives (llvmpipe through SDL's offscreen driver here: run with SDL_VIDEODRIVER=offscreen).
// Each benchmark sets its screen up at the middle of its schedule position on the deterministic
// clock, then times whole frames (composition plus glFinish). Reported: median frame time over
// repetitions and the frame rate it gives; the context lists llvmpipe's thread count.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "director/director.h"
#include "tests/director/shipped_texts.h"
#include "director/director_state.h"
#include "director/frame.h"
#include "director/frame_clock.h"
#include "director/music_sync.h"
#include "gl/atlas.h"
#include "gl/gl_resources.h"
#include "gl/shell_state.h"
#include "gl/startup.h"
#include "platform/plain_gl_window.h"
#include "platform/process.h"

namespace {

double audio_seconds = 0.0;

MusicLink clock_link() {
    MusicLink link;
    link.lock = [] {};
    link.unlock = [] {};
    link.stop = [] {};
    link.play_from = [](uint32_t) {};
    link.position_bytes = [] { return static_cast<int32_t>(audio_seconds * 176400.0); };
    link.output_running = [] { return true; };
    link.output_on_caller_thread = [] { return true; };
    return link;
}

void no_music() {}

bool open_window() {
    static platform::PlainGlWindow window;  // open until the process ends
    if (!platform::open_plain_gl_window(window, "director_bench", "Quillmoth - Driftwane", 1280, 720)) return false;
    set_up_window_geometry(1280, 720);
    resources.source_lookup = builtin_shader_source;
    return init_demo(StartupHooks{[] { install_shipped_production(); director_set_up_schedule(); }, no_music, no_music});
}

// Runs the logic on 60 frames per second from the start to demo time t.
void set_up_at(float t) {
    set_music_link(clock_link());
    reset_frame_clock();
    reset_sync_state();
    reset_director_state();
    install_shipped_production();
    director_set_up_schedule();
    for (int frame = 1;; ++frame) {
        const float now = static_cast<float>(frame) / 60.0f;
        if (now > t) break;
        audio_seconds = now;
        compose_frame(now, false);
    }
}

float middle_of(int position) {
    if (position == 0) return 0.0f;
    int bars = 0;
    for (int k = 0; k < position; ++k) bars += schedule_bars(k);
    return static_cast<float>((bars + 0.5 * schedule_bars(position)) * 1.92);
}

void draw_screen(benchmark::State& state) {
    const int position = static_cast<int>(state.range(0));
    set_up_at(middle_of(position));
    if (position == 0) setup_screen(0);
    state.SetLabel("effect " + std::to_string(director_state.effect_id));
    for (auto _ : state) {
        render_frame();
        glFinish();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                               benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(draw_screen)
    ->DenseRange(0, schedule_length() - 1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

int main(int argc, char** argv) {
    if (!open_window()) {
        std::fprintf(stderr, "no GL 2.0 context (run with SDL_VIDEODRIVER=offscreen)\n");
        return 1;
    }
    const char* threads = std::getenv("LP_NUM_THREADS");
    benchmark::AddCustomContext("llvmpipe threads",
                                threads ? threads : std::to_string(platform::processor_count()));
    benchmark::AddCustomContext("renderer", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    release_gl_resources();
    return 0;
}
