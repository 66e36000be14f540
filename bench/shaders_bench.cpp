// Cost of every shader pass on the GL at hand (llvmpipe here) at 1280 x 720, each drawn as the
// director draws it: backgrounds into the 640 x 360 half target, those that march two pixels per
// fragment into its left half only (the scissor) with their second output in a full-size target's
// lower-left quarter; the radial blur (over a background) into the lower-left 640 x 360 of a
// full-size target, scissored; the glow blurs into 426 x 240; everything else full size. One
// iteration is one pass followed by glFinish; "median_ms" is the median over all timed frames of
// that pass, "width" x "height" the pixels it shades.
//   SDL_VIDEODRIVER=offscreen bench_shaders_bench [--benchmark_filter=bg_]
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include "gl/programs.h"
#include "platform/process.h"
#include "shader_sources.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The framebuffer entry points stay null until open_context loads them, so nothing that touches a
// framebuffer may run earlier. Context creation fails without the first three; the last two may
// stay null, which only costs the passes that need a second colour output.
PFNGLGENFRAMEBUFFERSEXTPROC gen_framebuffers = nullptr;
PFNGLBINDFRAMEBUFFEREXTPROC bind_framebuffer = nullptr;
PFNGLFRAMEBUFFERTEXTURE2DEXTPROC framebuffer_texture = nullptr;
PFNGLDRAWBUFFERSPROC draw_buffers = nullptr;
PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC check_framebuffer_status = nullptr;

// The size of the simulated output. The hidden window is only 64 x 64, since passes draw into
// framebuffer objects of sizes derived from these two numbers.
constexpr int window_width = 1280, window_height = 720;

struct Target {
    GLuint framebuffer = 0, texture = 0;
    int width = 0, height = 0;
};

// Null pixels allocate storage without defined contents, which suits render targets. The new
// texture stays bound on the active unit, so run_pass binds its own inputs afresh.
GLuint make_texture(int width, int height, const void* pixels) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // The default minifying filter expects mipmaps; with just level 0 uploaded, the texture would
    // be incomplete and could not be sampled without this line.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    return texture;
}

// Wraps an uninitialised colour texture in a framebuffer object and leaves framebuffer 0 bound
// again. Completeness is not asked here.
Target make_target(int width, int height) {
    Target target{0, make_texture(width, height, nullptr), width, height};
    gen_framebuffers(1, &target.framebuffer);
    bind_framebuffer(GL_FRAMEBUFFER_EXT, target.framebuffer);
    framebuffer_texture(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, target.texture, 0);
    bind_framebuffer(GL_FRAMEBUFFER_EXT, 0);
    return target;
}

// Links the vertex shader 316, shared by all passes, with one fragment shader. The caller owns the
// returned program and deletes it after its pass.
GLuint build_program(int fragment_id) {
    GLuint program = glCreateProgram();
    for (int id : {316, fragment_id}) {
        const char* text = shader_source_text(id);
        GLuint shader = glCreateShader(id == 316 ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        // Deleting an attached shader only marks it; GL frees it together with the program, so
        // run_pass has just one name to release.
        glDeleteShader(shader);
    }
    glLinkProgram(program);
    GLint ok = 0;
    // Compile results are not queried one by one: a shader that failed to compile also makes the
    // link fail, so this one status covers both.
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) std::fprintf(stderr, "program %d did not link\n", fragment_id);
    return program;
}

// A location of -1 means that the program has no active uniform of that name. Skipping it lets
// run_pass offer one common list of settings to every program. The value goes to the program in
// use, so glUseProgram must come before, with the same program.
void set_float(GLuint program, const char* name, float value) {
    GLint location = glGetUniformLocation(program, name);
    if (location != -1) glUniform1f(location, value);
}
void set_int(GLuint program, const char* name, int value) {
    GLint location = glGetUniformLocation(program, name);
    if (location != -1) glUniform1i(location, value);
}

// The enumerators index targets, so their order must match what main stores there: 1280 x 720, 640
// x 360 and, by integer division, 426 x 240.
enum class Size { full, half, third };

// scissor_half: shade only the lower-left 640 x 360 of a full-size target.
struct Pass {
    // Serves both as the benchmark's name, which the filter matches, and as the key into
    // program_table.
    const char* program_name;
    int fragment_id;
    Size size;
    bool scissor_half = false;
};

// Each entry becomes one benchmark. Fragment shader 317 is listed twice, at full and at third
// size, under different names so that the two results can be told apart. The registered lambdas
// keep references to these entries, so the array must live until the benchmarks have run.
const Pass passes[] = {
    {"copy_program", 332, Size::full},          {"blur_h_program", 317, Size::full},
    {"blur_v_program", 318, Size::full},
    {"soft_blur_program", 319, Size::full},        {"blur_h_program_third", 317, Size::third},
    {"glow_program", 341, Size::full},          {"radial_blur_program", 359, Size::full, true},
    {"raster_bars_program", 349, Size::full},   {"mirror_program", 350, Size::full},
    {"display_program", 320, Size::full},       {"bg_structure_program", 354, Size::half},
    {"bg_mountains_program", 355, Size::half},  {"bg_tunnel_program", 356, Size::half},
    {"bg_tube_program", 376, Size::half},       {"bg_sponge_program", 368, Size::half},
    {"bg_grid_program", 361, Size::half},       {"bg_cells_program", 375, Size::half},
    {"bg_dots_program", 363, Size::half},       {"bg_pores_program", 364, Size::half},
    {"bg_towers_program", 357, Size::half},
};

// Filled by main before any benchmark runs and indexed by Size.
Target targets[3];
GLuint source_texture = 0, glow_texture = 0;
bool half_target_paired = false;  // the half target's second colour output attached and complete

// The director's program table says which backgrounds march two pixels per fragment.
bool marches_two_pixels(const Pass& pass) {
    // A linear search by name. A pass whose name the table lacks counts as an ordinary one-pixel
    // pass, as the return after the loop shows.
    for (const ProgramEntry& entry : program_table)
        if (std::strcmp(entry.name, pass.program_name) == 0) return entry.two_pixels;
    return false;
}

// Draws one pass repeatedly and times every frame by hand. All GL state it changes for special
// passes (second draw buffer, scissor) is put back at the end, because the passes share one
// context and the next one relies on the defaults.
void run_pass(benchmark::State& state, const Pass& pass) {
    const Target& target = targets[int(pass.size)];
    const bool two_pixels = marches_two_pixels(pass);
    // Leaves before any GL state is touched, so the passes that follow are unaffected and this one
    // is reported as an error instead of a figure.
    if (two_pixels && !half_target_paired) return state.SkipWithError("no second colour output on this GL");
    GLuint program = build_program(pass.fragment_id);
    glUseProgram(program);
    float scale = pass.size == Size::third ? 1.0f / 3.0f : 1.0f;
    set_int(program, "texture", 0);
    set_int(program, "texture_prv", 1);
    // Programs declare screen_w and screen_h either as float or as int, and both kinds are
    // offered. GL rejects a call whose type differs from the declaration and leaves the uniform
    // alone, so the matching call decides the value.
    set_float(program, "screen_w", scale);  // blur programs: float scale
    set_float(program, "screen_h", scale);
    set_int(program, "screen_w", window_width);  // the others: int window size
    set_int(program, "screen_h", window_height);
    // For fragments 317 and 319 this is 0.625 / 1280, about 0.00049: five eighths of a texel of
    // the source texture's width.
    set_float(program, "value", pass.fragment_id == 317 || pass.fragment_id == 319 ? 0.625f / window_width : 0.3625f);
    set_float(program, "value1", 0.3f);
    set_float(program, "value2", 0.9f);
    set_float(program, "color", 0.5f);
    set_float(program, "step", 0.5f);
    set_float(program, "number", 4.0f);
    set_float(program, "alpha", 1.0f);
    set_float(program, "speed", 1.0f);
    set_float(program, "limit", 0.5f);
    set_float(program, "flash", 0.0f);
    set_float(program, "deform", 0.9f);
    set_int(program, "scanline", 1);
    set_float(program, "sync", 0.2f);
    GLint resolution = glGetUniformLocation(program, "resolution");
    if (resolution != -1) glUniform2f(resolution, 0.5f, 0.5f);
    // Unit 1 first, unit 0 last, so that unit 0 is the active one afterwards. The units match the
    // sampler values 0 and 1 set above.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, glow_texture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, source_texture);
    bind_framebuffer(GL_FRAMEBUFFER_EXT, target.framebuffer);
    glViewport(0, 0, window_width, window_height);  // the whole window, as in the composition
    // With a window-sized viewport, a smaller target receives only the lower-left part of the
    // quad. The pixels really shaded are therefore the smaller of both sizes: 640 x 360 for the
    // half target, 426 x 240 for the third.
    int shaded_width = std::min(target.width, window_width), shaded_height = std::min(target.height, window_height);
    static const GLenum outputs[2] = {GL_COLOR_ATTACHMENT0_EXT, GL_COLOR_ATTACHMENT1_EXT};
    if (two_pixels) {
        // The draw buffer selection belongs to the bound framebuffer object, so it must be made
        // while the half target is bound.
        draw_buffers(2, outputs);
        // One fragment yields two pixels, so 320 x 360 fragments stand for the 640 x 360 picture.
        shaded_width = target.width / 2;
    } else if (pass.scissor_half) {
        shaded_width = window_width / 2;
        shaded_height = window_height / 2;
    }
    if (two_pixels || pass.scissor_half) {
        glEnable(GL_SCISSOR_TEST);
        // The viewport alone would let the quad cover the whole target; the scissor holds it to
        // 320 x 360 for two-pixel backgrounds and to 640 x 360 for the radial blur.
        glScissor(0, 0, shaded_width, shaded_height);
    }

    std::vector<double> frame_ms;
    // Reserved up front so that storing a time never reallocates during the run. Once the capacity
    // is used up, further frames still count for the benchmark's own time but are left out of the
    // median.
    frame_ms.reserve(4096);
    float time = 1.0f;
    for (auto _ : state) {
        // Set before the clock starts, so the upload is not timed. Time begins at 1.0 and moves on
        // by 0.1 per frame, so animated passes are measured over changing pictures.
        set_float(program, "time", time);
        time += 0.1f;
        auto start = std::chrono::steady_clock::now();
        glBegin(GL_QUADS);
        glTexCoord2f(0.0f, 0.0f); glVertex2f(-1.0f, -1.0f);
        glTexCoord2f(1.0f, 0.0f); glVertex2f(1.0f, -1.0f);
        glTexCoord2f(1.0f, 1.0f); glVertex2f(1.0f, 1.0f);
        glTexCoord2f(0.0f, 1.0f); glVertex2f(-1.0f, 1.0f);
        glEnd();
        // GL may queue the quad and return at once; waiting for it to finish makes the interval
        // cover the drawing and not just the submission.
        glFinish();
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        if (frame_ms.size() < frame_ms.capacity()) frame_ms.push_back(seconds * 1000.0);
    }
    // Needed after the scissored passes, since the next pass would otherwise be cut to their
    // rectangle. For the others it changes nothing.
    glDisable(GL_SCISSOR_TEST);
    // Must come before the framebuffer is unbound, or the half target would keep two outputs for
    // later one-output backgrounds.
    if (two_pixels) draw_buffers(1, outputs);
    bind_framebuffer(GL_FRAMEBUFFER_EXT, 0);
    glUseProgram(0);
    glDeleteProgram(program);
    if (!frame_ms.empty()) {
        // Only the middle element has to be in place, so a full sort is not needed. For an even
        // count this takes the upper of the two middle values: of 4 frames, the third smallest.
        std::nth_element(frame_ms.begin(), frame_ms.begin() + frame_ms.size() / 2, frame_ms.end());
        state.counters["median_ms"] = frame_ms[frame_ms.size() / 2];
        state.counters["frames"] = double(frame_ms.size());
    }
    state.counters["width"] = shaded_width;
    state.counters["height"] = shaded_height;
}

// Creates a hidden window with a current GL context and loads the framebuffer functions. Returns
// false if SDL, the window, the context or framebuffer object support is not available.
bool open_context() {
    // Has to precede SDL_Init, which reads the variable. A driver chosen by the user is kept.
    if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
    // The passes draw with glBegin and fixed texture coordinates, which a core profile does not
    // offer. The attribute only takes effect on contexts created after it.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_Window* window = SDL_CreateWindow("shaders bench", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window || !SDL_GL_CreateContext(window)) return false;
    // Function addresses are looked up only now, because the lookup needs the current context that
    // SDL_GL_CreateContext has just set.
    gen_framebuffers = reinterpret_cast<PFNGLGENFRAMEBUFFERSEXTPROC>(SDL_GL_GetProcAddress("glGenFramebuffersEXT"));
    bind_framebuffer = reinterpret_cast<PFNGLBINDFRAMEBUFFEREXTPROC>(SDL_GL_GetProcAddress("glBindFramebufferEXT"));
    framebuffer_texture =
        reinterpret_cast<PFNGLFRAMEBUFFERTEXTURE2DEXTPROC>(SDL_GL_GetProcAddress("glFramebufferTexture2DEXT"));
    draw_buffers = reinterpret_cast<PFNGLDRAWBUFFERSPROC>(SDL_GL_GetProcAddress("glDrawBuffers"));
    check_framebuffer_status = reinterpret_cast<PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC>(
        SDL_GL_GetProcAddress("glCheckFramebufferStatusEXT"));
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // A non-null address does not prove support, as some platforms return one for any name; the
    // extension string has to confirm it.
    return gen_framebuffers && bind_framebuffer && framebuffer_texture && extensions &&
           std::strstr(extensions, "GL_EXT_framebuffer_object");
}

}  // namespace

// The order matters: context, then targets and input textures, then registration, then the run,
// since run_pass takes all of them from globals.
int main(int argc, char** argv) {
    if (!open_context()) {
        std::fprintf(stderr, "no GL context with framebuffer objects: %s\n", SDL_GetError());
        return 1;
    }
    const char* threads = std::getenv("LP_NUM_THREADS");
    std::printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    std::printf("rasterizer threads: %s (processors this process may use: %d)\n",
                threads ? threads : "default = one per core", platform::processor_count());
    std::printf("window %d x %d; one pass per iteration, glFinish included\n", window_width, window_height);

    targets[int(Size::full)] = make_target(window_width, window_height);
    targets[int(Size::half)] = make_target(window_width / 2, window_height / 2);
    targets[int(Size::third)] = make_target(window_width / 3, window_height / 3);
    // The second output of the two-pixel backgrounds: a full-size texture (the director's
    // glow_mix_target) as the half target's second colour attachment.
    if (draw_buffers && check_framebuffer_status) {
        const GLuint pair_texture = make_texture(window_width, window_height, nullptr);
        bind_framebuffer(GL_FRAMEBUFFER_EXT, targets[int(Size::half)].framebuffer);
        framebuffer_texture(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT1_EXT, GL_TEXTURE_2D, pair_texture, 0);
        const GLenum both[2] = {GL_COLOR_ATTACHMENT0_EXT, GL_COLOR_ATTACHMENT1_EXT};
        draw_buffers(2, both);
        // The attachments differ in size, 1280 x 720 against 640 x 360. The original
        // EXT_framebuffer_object rules refuse that while later ones accept it, so the driver has
        // to be asked, with both outputs selected.
        half_target_paired = check_framebuffer_status(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT;
        // Back to one output, the state that ordinary half-size passes expect; run_pass selects
        // both only for a two-pixel pass.
        draw_buffers(1, both);
        bind_framebuffer(GL_FRAMEBUFFER_EXT, 0);
    }
    // A busy input picture with white areas, so that the colour bars and the mirror take both branches.
    std::vector<uint8_t> pixels(size_t(window_width) * window_height * 4);
    for (int y = 0; y < window_height; ++y) {
        for (int x = 0; x < window_width; ++x) {
            uint8_t* p = &pixels[(size_t(y) * window_width + x) * 4];
            // Squares of 40 pixels in diagonal stripes, every third one white: in the top row of
            // the array x = 0 to 39 is white, 40 to 119 is not, and 120 starts the next white
            // square. Elsewhere red follows x, green follows y and blue their exclusive or; x =
            // 640 gives red 127.
            bool white = ((x / 40) + (y / 40)) % 3 == 0;
            p[0] = white ? 255 : uint8_t(x * 255 / window_width);
            p[1] = white ? 255 : uint8_t(y * 255 / window_height);
            p[2] = white ? 255 : uint8_t((x ^ y) & 255);
            p[3] = 255;
        }
    }
    source_texture = make_texture(window_width, window_height, pixels.data());
    glow_texture = make_texture(window_width, window_height, pixels.data());

    for (const Pass& pass : passes) {
        // The lambda refers to the entry in passes itself, not to the loop variable's storage, so
        // it is still valid when the benchmarks run later. Manual time makes the library use the
        // value run_pass hands to SetIterationTime.
        benchmark::RegisterBenchmark(pass.program_name, [&pass](benchmark::State& state) { run_pass(state, pass); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
