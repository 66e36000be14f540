// A hidden 1280 x 720 window with the production's GL side built (targets, programs, atlas,
// geometry), driven by compose_frame on an explicit clock, plus read-back and PNG output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Pixel {
    uint8_t r = 0, g = 0, b = 0;
};

struct Image {
    int width = 0, height = 0;
    std::vector<Pixel> pixels;  // top row first
    const Pixel& at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    Pixel& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Opens the window and runs the start-up sequence without music. False when there is no GL 2.0
// context (the render tests are then skipped).
bool open_production_window(int width, int height);
void close_production_window();

// Resets the director to its state at start, the music link to a scripted one whose audio
// position follows the clock given to compose_frame.
void reset_production();
// Logic frames at 60 per second (no drawing) until the frame clock reaches t, then one drawn
// frame at t. The first call of a run starts at t = 0.
void render_at(float t);
// Logic frames only, up to t.
void fast_forward_to(float t);

Image read_window_image();
// The composed layers of the last frame, before the final passes (scene_target).
Image read_scene_image();
bool write_png(const Image& image, const std::string& path);
// The directory named by DRIFTWANE_TEST_PNG_DIR, or empty.
std::string png_dir();
