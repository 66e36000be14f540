/*
 * Drives the production frame by frame on a scripted clock and copies finished pictures out of GL
 * for tests to inspect. The window must be opened first and the production reset before a run. The
 * stepping functions then write the frame's time to audio_seconds and pass the same time to
 * compose_frame, so the music position and the frame clock agree. Read-back takes whatever the
 * last drawn frame left, either in the window or in scene_target.
 */
#include "render_support.h"

#include <GL/gl.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>

#include "director/director.h"
#include "director/director_state.h"
#include "director/frame.h"
#include "director/frame_clock.h"
#include "director/music_sync.h"
#include "director/screen_texts.h"
#include "tests/director/shipped_texts.h"
#include "gl/atlas.h"
#include "gl/gl_resources.h"
#include "gl/shell_state.h"
#include "gl/startup.h"
#include "gl/targets.h"
#include "platform/frame_timer.h"
#include "platform/plain_gl_window.h"
#include "platform/platform.h"

namespace {

platform::PlainGlWindow window;

double audio_seconds = 0.0;

MusicLink scripted_link() {
    MusicLink link;
    link.lock = [] {};
    link.unlock = [] {};
    link.stop = [] {};
    link.play_from = [](uint32_t) {};
    // Seconds become bytes of 44,100 Hz 16-bit stereo, 4 bytes per sample pair: 0.5 s gives
    // 88,200.
    link.position_bytes = [] { return static_cast<int32_t>(audio_seconds * 176400.0); };
    link.output_running = [] { return true; };
    link.output_on_caller_thread = [] { return true; };
    return link;
}

void no_music() {}

}  // namespace

bool open_production_window(int width, int height) {
    if (!platform::open_plain_gl_window(window, "director_test", "Quillmoth - Driftwane", width, height)) return false;
    shell = ShellState{};
    set_up_window_geometry(width, height);
    resources.source_lookup = builtin_shader_source;
    const StartupHooks hooks{[] { install_shipped_production(); director_set_up_schedule(); }, no_music, no_music};
    return init_demo(hooks);
}

void close_production_window() {
    // GL resources are released while their context still exists, so this comes before closing the
    // window, and is skipped if no context was made.
    if (window.context) release_gl_resources();
    platform::close_plain_gl_window(window);
    delete frame_timer;
    frame_timer = nullptr;
}

void reset_production() {
    set_music_link(scripted_link());
    audio_seconds = 0.0;
    reset_frame_clock();
    reset_sync_state();
    reset_director_state();
    install_shipped_production();
    director_set_up_schedule();
}

void fast_forward_to(float t) {
    // Whole frames of 1/60 s counted from 0, as the deterministic mode steps them.
    int frame = static_cast<int>(frame_clock.clock_now * 60.0f + 0.5f);
    // The frame_count test forces one step after a reset, even when t is already reached.
    while (frame_clock.frame_count == 0 || frame_clock.clock_now < t) {
        frame += 1;
        const float now = static_cast<float>(frame) / 60.0f;
        // Stops short rather than overshoot: from 29/60 s with t = 0.49, the next step would be
        // 0.5, so the clock stays at 29/60.
        if (now > t && frame_clock.frame_count > 0) break;
        audio_seconds = now;
        compose_frame(now, false);
    }
}

void render_at(float t) {
    // Leaves the last step to be drawn: for t = 0.5 the logic runs to 29/60, then frame 30 is
    // drawn at 0.5.
    fast_forward_to(t - 1.0f / 60.0f);
    const int frame = static_cast<int>(frame_clock.clock_now * 60.0f + 0.5f) + 1;
    const float now = static_cast<float>(frame) / 60.0f;
    audio_seconds = now;
    compose_frame(now, true);
    glFinish();
}

namespace {
Image read_bound_framebuffer() {
    const int w = shell.window_width, h = shell.window_height;
    std::vector<uint8_t> raw(static_cast<size_t>(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    Image image{w, h, std::vector<Pixel>(static_cast<size_t>(w) * h)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // GL returns the bottom row first, so rows are flipped: at height 720, image row 0
            // comes from raw row 719. Alpha is dropped.
            const uint8_t* p = &raw[(static_cast<size_t>(h - 1 - y) * w + x) * 4];
            image.at(x, y) = Pixel{p[0], p[1], p[2]};
        }
    return image;
}
}  // namespace

Image read_window_image() { return read_bound_framebuffer(); }

Image read_scene_image() {
    // The read takes its size from the window, so the target must cover at least that area.
    scene_target->bind();
    Image image = read_bound_framebuffer();
    scene_target->unbind();
    return image;
}

bool write_png(const Image& image, const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here; a partly written file stays on disk.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y)
        png_write_row(png, reinterpret_cast<png_const_bytep>(&image.pixels[static_cast<size_t>(y) * image.width]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return true;
}

std::string png_dir() {
    const char* dir = std::getenv("DRIFTWANE_TEST_PNG_DIR");
    return dir && *dir ? std::string(dir) : std::string();
}
