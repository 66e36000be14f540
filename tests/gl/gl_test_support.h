// A small GL window for tests: created through the platform backend (SDL's offscreen driver gives
// an llvmpipe context), with the shell size set and the entry points loaded, plus pixel read-back
// and a PNG dump for looking at what a test rendered.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/platform.h"

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};
void PrintTo(const Rgb& c, std::ostream* os);

// width x height pixels, top row first.
struct Picture {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
    Rgb at(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

// Opens the window (hidden is fine for the offscreen driver), makes its context current, sets
// shell.window_width/height and applies start-up's fixed GL state. False when no context exists.
bool open_test_window(int width, int height);
// Releases the registry, the context and the window.
void close_test_window();

// Reads the bound framebuffer's x..x+w, y..y+h (GL window coordinates, y up) into a top-row-first
// picture.
Picture read_framebuffer(int x, int y, int w, int h);
// The whole window (framebuffer 0 must be bound).
Picture read_window();

// Writes the picture, scaled up by `zoom`, to $DRIFTWANE_TEST_PNG_DIR/<name>.png when that variable
// is set; otherwise does nothing.
void save_picture(const Picture& picture, const char* name, int zoom = 8);

// Shader texts the tests build programs from (ids 900 and up), falling back to the built-in texts.
// `broken_id` and `broken_text` replace one id's text, for the failure paths.
const char* test_shader_source(int id);
extern int broken_shader_id;
extern const char* broken_shader_text;

// A backend that forwards to the native one except that get_proc_address returns null for
// `missing_entry_point` (when set) and message_box also records the last box.
struct RecordingBackend {
    static void install();
    static void uninstall();
    static const char* missing_entry_point;
    static char last_caption[64];
    static char last_text[4096];
    static int boxes_shown;
    // Every name asked of get_proc_address since install / clear_requests, in order.
    static const char* requested[64];
    static int requested_count;
    static void clear_requests() { requested_count = 0; }
};

class GlTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    int width = 16;
    int height = 8;
};
