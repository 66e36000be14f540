/*
 * Gives the rendering tests their window, shader sources, pixel reading and a platform backend
 * that records calls. SetUp installs the backend and shader lookup, opens the window and then
 * loads the entry points; TearDown releases the GL objects and window before putting the lookup
 * and backend back. Window size passes through the shared `shell` state, which read_window uses.
 * Pictures are held top row first, unlike the rows GL returns.
 */
#include "gl_test_support.h"

#include <GL/gl.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gl/gl_resources.h"
#include "gl/shell_state.h"
#include "gl/startup.h"
#include "platform/plain_gl_window.h"

// Under AddressSanitizer: the GL driver and SDL keep allocations past exit from modules the leak
// checker can neither name nor suppress, so leak checking is off in the rendering tests. Our own
// heap objects (programs, targets) are covered by the registry tests, which find the lists empty.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

// GoogleTest finds this function by its name and uses it to print colours in failure messages. The
// casts to int make the channels print as numbers, not characters.
void PrintTo(const Rgb& c, std::ostream* os) {
    *os << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
}

namespace {

platform::PlainGlWindow window;

}  // namespace

bool open_test_window(int width, int height) {
    if (!platform::open_plain_gl_window(window, "gl_test", "gl test", width, height)) return false;
    // read_window takes its size from here, so these must match the window just opened.
    shell.window_width = width;
    shell.window_height = height;
    shell.layout = compute_screen_layout(width, height);
    set_fixed_gl_state();
    return true;
}

void close_test_window() {
    // GL objects have to be deleted while their context still exists, so this comes before closing
    // the window. The context is null when opening failed, and then there is nothing to release.
    if (window.context) release_gl_resources();
    platform::close_plain_gl_window(window);
}

// Takes x and y from the bottom-left corner, as GL does, but returns the rows top first and
// without alpha.
Picture read_framebuffer(int x, int y, int w, int h) {
    std::vector<uint8_t> raw(static_cast<size_t>(w * h * 4));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    Picture picture{w, h, std::vector<Rgb>(static_cast<size_t>(w * h))};
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
            // Flips the rows: with h = 10, picture row 0 comes from GL row 9.
            const uint8_t* p = &raw[static_cast<size_t>(((h - 1 - row) * w + col) * 4)];
            picture.pixels[static_cast<size_t>(row * w + col)] = Rgb{p[0], p[1], p[2]};
        }
    return picture;
}

Picture read_window() { return read_framebuffer(0, 0, shell.window_width, shell.window_height); }

// Does nothing unless the environment variable names a folder. A file that can't be opened or
// written is given up without failing the test.
void save_picture(const Picture& picture, const char* name, int zoom) {
    const char* dir = std::getenv("DRIFTWANE_TEST_PNG_DIR");
    if (!dir || !*dir) return;
    const std::string path = std::string(dir) + "/" + name + ".png";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point, where setjmp then returns non-zero;
    // the cleanup for every later png call is therefore here.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return;
    }
    png_init_io(png, file);
    const int w = picture.width * zoom, h = picture.height * zoom;
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(static_cast<size_t>(w * 3));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Integer division repeats each pixel: with zoom 3, output columns 0 to 2 all show
            // picture column 0.
            const Rgb c = picture.at(x / zoom, y / zoom);
            row[static_cast<size_t>(x * 3)] = c.r;
            row[static_cast<size_t>(x * 3 + 1)] = c.g;
            row[static_cast<size_t>(x * 3 + 2)] = c.b;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

// Setting both makes the lookup return this text for that shader id. A null text turns the
// override off, so TearDown resets only the text.
int broken_shader_id = 0;
const char* broken_shader_text = nullptr;

// The override is tried first, so it can replace test shaders and built-in ones alike; ids not
// listed here fall through to the built-in sources.
const char* test_shader_source(int id) {
    if (broken_shader_text && id == broken_shader_id) return broken_shader_text;
    switch (id) {
        case 900:  // a flat colour from a uniform, with one declared but unused uniform
            return "#version 110\n"
                   "uniform vec2 tint;\n"
                   "uniform float level;\n"
                   "uniform float unused_value;\n"
                   "void main() { gl_FragColor = vec4(tint, level, 1.0); }\n";
        case 901:  // a sampler on a chosen unit
            return "#version 110\n"
                   "uniform sampler2D picture;\n"
                   "void main() { gl_FragColor = vec4(texture2D(picture, gl_TexCoord[0].xy).rgb, 1.0); }\n";
        default:
            return builtin_shader_source(id);
    }
}

// ---- Recording backend ---------------------------------------------------------------------------

const char* RecordingBackend::missing_entry_point = nullptr;
char RecordingBackend::last_caption[64];
char RecordingBackend::last_text[4096];
int RecordingBackend::boxes_shown = 0;
// Keeps the pointers it was given, not copies, so the names must stay valid until a test has read
// them.
const char* RecordingBackend::requested[64];
int RecordingBackend::requested_count = 0;

namespace {

// set_platform_backend is given this object's address, so it has to outlive install().
platform::PlatformBackend recording;

void* recording_get_proc_address(const char* name) {
    // Names past the 64th are still looked up but no longer recorded, which keeps the array within
    // bounds.
    if (RecordingBackend::requested_count < 64) RecordingBackend::requested[RecordingBackend::requested_count++] = name;
    if (RecordingBackend::missing_entry_point && std::strcmp(name, RecordingBackend::missing_entry_point) == 0)
        return nullptr;
    return platform::native_backend().get_proc_address(name);
}

void recording_message_box(const char* caption, const char* text, platform::MessageBoxIcon icon) {
    std::snprintf(RecordingBackend::last_caption, sizeof RecordingBackend::last_caption, "%s", caption);
    std::snprintf(RecordingBackend::last_text, sizeof RecordingBackend::last_text, "%s", text);
    ++RecordingBackend::boxes_shown;
    platform::native_backend().message_box(caption, text, icon);
}

}  // namespace

void RecordingBackend::install() {
    // Starting from the native table keeps the entries that are not replaced working. The
    // recordings are cleared as well, because they are static and would carry over from the
    // previous test.
    recording = platform::native_backend();
    recording.get_proc_address = recording_get_proc_address;
    recording.message_box = recording_message_box;
    missing_entry_point = nullptr;
    last_caption[0] = last_text[0] = '\0';
    boxes_shown = 0;
    requested_count = 0;
    platform::set_platform_backend(&recording);
}

void RecordingBackend::uninstall() { platform::set_platform_backend(nullptr); }

// ---- Fixture -------------------------------------------------------------------------------------

void GlTest::SetUp() {
    RecordingBackend::install();
    resources.source_lookup = test_shader_source;
    // A failure here ends SetUp before any entry point is looked up without a context. GoogleTest
    // then skips the test body but still calls TearDown.
    ASSERT_TRUE(open_test_window(width, height)) << "no GL context (SDL_VIDEODRIVER=offscreen?)";
    resources.load_gl_entry_points();
}

void GlTest::TearDown() {
    close_test_window();
    resources.source_lookup = builtin_shader_source;
    broken_shader_text = nullptr;
    RecordingBackend::uninstall();
}
