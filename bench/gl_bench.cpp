// Figures for the GL toolkit: the noise generator's cost per value, and the GLSL side of start-up
// (seven 1280 x 720 targets and nineteen programs built and released) on whatever GL the platform
// gives, llvmpipe on machines without a GPU (SDL_VIDEODRIVER=offscreen runs it without a display).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "gl/gl_resources.h"
#include "gl/programs.h"
#include "gl/random.h"
#include "gl/shell_state.h"
#include "gl/targets.h"
#include "platform/plain_gl_window.h"

namespace {

void next_random_value(benchmark::State& state) {
    random_state = random_seed;
    for (auto _ : state) benchmark::DoNotOptimize(next_random());
}
BENCHMARK(next_random_value);

void glsl_side_of_startup(benchmark::State& state) {
    shell.window_width = 1280;
    shell.window_height = 720;
    for (auto _ : state) {
        for (const TargetEntry& entry : target_table)
            *entry.target = resources.create_render_target(1280 / entry.divisor, 720 / entry.divisor, GL_RGBA8,
                                                           GL_REPEAT, GL_NEAREST);
        for (const ProgramEntry& entry : program_table) {
            *entry.program = resources.create_program(vertex_shader_id, entry.fragment_id);
            for (const char* const* name = entry.uniform_names; *name; ++name)
                *uniform_slot(*entry.uniforms, *name) = (*entry.program)->uniform_location(*name);
        }
        glFinish();
        release_gl_resources();
    }
}
BENCHMARK(glsl_side_of_startup)->Unit(benchmark::kMillisecond);

bool open_context() {
    static platform::PlainGlWindow window;  // open until the process ends
    if (!platform::open_plain_gl_window(window, "gl_bench", "gl bench", 64, 36)) return false;
    try {
        resources.load_gl_entry_points();
    } catch (...) {
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("DRIFTWANE_NO_DIALOGS", "1", 0);
    benchmark::Initialize(&argc, argv);
    if (!open_context()) {
        std::fprintf(stderr, "gl_bench: no OpenGL 2.0 context (try SDL_VIDEODRIVER=offscreen)\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    release_gl_resources();
    return 0;
}
