// Every screen rendered at 1280 x 720 on llvmpipe, on the deterministic clock, checked for what
// must be there; the pictures and a contact sheet go to DRIFTWANE_TEST_PNG_DIR when it is set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <GL/gl.h>

#include "director/director_state.h"
#include "director/frame.h"
#include "director/frame_clock.h"
#include "director/music_sync.h"
#include "gl/programs.h"
#include "gl/shell_state.h"
#include "gl/targets.h"
#include "platform/platform.h"
#include "render_support.h"

namespace {

constexpr int width = 1280;
constexpr int height = 720;

class DirectorRender : public ::testing::Test {
protected:
    static void SetUpTestSuite() { window_ok = open_production_window(width, height); }
    static void TearDownTestSuite() { close_production_window(); }
    void SetUp() override {
        if (!window_ok) GTEST_SKIP() << "no GL 2.0 context";
        reset_production();
    }
    static bool window_ok;
};

bool DirectorRender::window_ok = false;

int brightness(const Pixel& p) { return (p.r + p.g + p.b) / 3; }

bool is_black(const Pixel& p) { return p.r < 8 && p.g < 8 && p.b < 8; }

// Standard deviation of the brightness over a rectangle, sampled every 4 pixels.
double spread(const Image& image, int x0, int y0, int x1, int y1) {
    double sum = 0, sum2 = 0;
    int n = 0;
    for (int y = y0; y < y1; y += 4)
        for (int x = x0; x < x1; x += 4) {
            const double v = brightness(image.at(x, y));
            sum += v;
            sum2 += v * v;
            n += 1;
        }
    const double mean = sum / n;
    return std::sqrt(std::max(0.0, sum2 / n - mean * mean));
}

// Pixels of a warm yellow (red and green high, blue low) in a rectangle.
int yellow_pixels(const Image& image, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const Pixel& p = image.at(x, y);
            if (p.r > 120 && p.g > 80 && p.b < p.g / 2) n += 1;
        }
    return n;
}

void expect_black_corners(const Image& image) {
    const int points[4][2] = {{1, 1}, {width - 2, 1}, {1, height - 2}, {width - 2, height - 2}};
    for (const auto& p : points) {
        const Pixel& c = image.at(p[0], p[1]);
        EXPECT_TRUE(is_black(c)) << "corner " << p[0] << "," << p[1] << ": " << int(c.r) << " "
                                 << int(c.g) << " " << int(c.b);
    }
}

struct Shot {
    const char* name;
    float t;  // frame clock; demo time is t - 1/60 (the boot screen starts on the first frame)
    int effect;
};

// The middle of every schedule position (position 0 is the very first frame) and of effect 11.
std::vector<Shot> shots() {
    std::vector<Shot> list;
    float start = 0.0f;
    for (int i = 0; i < schedule_length(); ++i) {
        const float end = static_cast<float>(
            [&] { int bars = 0; for (int k = 0; k <= i; ++k) bars += schedule_bars(k); return bars * 1.92; }());
        list.push_back({nullptr, i == 0 ? 0.0f : 1.0f / 60.0f + 0.5f * (start + end), schedule_scene(i)});
        if (i == 4) list.push_back({"effect 11", 1.0f / 60.0f + 0.5f * (51.6f + 51.84f), 11});
        start = end;
    }
    return list;
}

void downscale_into(const Image& image, Image& sheet, int left, int top, int factor) {
    for (int y = 0; y < image.height / factor; ++y)
        for (int x = 0; x < image.width / factor; ++x) {
            int r = 0, g = 0, b = 0;
            for (int j = 0; j < factor; ++j)
                for (int i = 0; i < factor; ++i) {
                    const Pixel& p = image.at(x * factor + i, y * factor + j);
                    r += p.r;
                    g += p.g;
                    b += p.b;
                }
            const int n = factor * factor;
            sheet.at(left + x, top + y) = Pixel{static_cast<uint8_t>(r / n), static_cast<uint8_t>(g / n),
                                                static_cast<uint8_t>(b / n)};
        }
}

TEST_F(DirectorRender, EveryScreenShowsWhatItMust) {
    const std::vector<Shot> list = shots();
    const int factor = 4, columns = 5;
    const int tile_w = width / factor, tile_h = height / factor;
    const int rows = (static_cast<int>(list.size()) + columns - 1) / columns;
    Image sheet{columns * (tile_w + 4), rows * (tile_h + 4),
                std::vector<Pixel>(static_cast<size_t>(columns * (tile_w + 4)) * rows * (tile_h + 4))};
    const std::string dir = png_dir();

    for (size_t k = 0; k < list.size(); ++k) {
        const Shot& shot = list[k];
        if (shot.t == 0.0f) {
            // Position 0 as start-up leaves it: the first frame moves on to the boot screen before
            // drawing, so effect 0 is drawn straight from its set-up.
            render_frame();
            glFinish();
        } else {
            render_at(shot.t);
        }
        SCOPED_TRACE(::testing::Message() << "shot " << k << " effect " << shot.effect);
        ASSERT_EQ(director_state.effect_id, shot.t == 0.0f ? 0 : shot.effect);
        const Image image = read_window_image();
        expect_black_corners(image);

        const int e = shot.effect;
        const bool console = e == 16 || e == 18 || e == 19 || e == 21;
        const bool background = director_state.background != Background::none;
        if (console) {
            // The title bar of the window frame: white (through blur, glow and scanlines).
            const Pixel& bar = image.at(width / 2, 75);
            EXPECT_GT(brightness(bar), 150) << int(bar.r) << " " << int(bar.g) << " " << int(bar.b);
        }
        if (e == 1) {
            EXPECT_GT(yellow_pixels(image, 480, 100, 800, 400), 50);
        }
        if (e == 11) {
            // The orange skull (and the orange text below it) over the dark radial blur.
            int warm = 0;
            for (int y = 200; y < 420; ++y)
                for (int x = 540; x < 740; ++x) {
                    const Pixel& p = image.at(x, y);
                    if (p.r > 100 && p.r > 2 * p.b && p.g < p.r) warm += 1;
                }
            EXPECT_GT(warm, 500);
        }
        if (background) {
            EXPECT_GT(spread(image, 200, 150, 1080, 570), 4.0) << "a flat background";
        }
        if (e == 0) {
            EXPECT_LT(spread(image, 200, 150, 1080, 570), 1.0);
        }

        char name[64];
        std::snprintf(name, sizeof name, "screen_%02zu_effect_%02d.png", k, e);
        if (!dir.empty()) write_png(image, dir + "/" + name);
        downscale_into(image, sheet, static_cast<int>(k % columns) * (tile_w + 4),
                       static_cast<int>(k / columns) * (tile_h + 4), factor);
    }
    if (!dir.empty()) write_png(sheet, dir + "/contact_sheet.png");
}

TEST_F(DirectorRender, OverlayGlyphsShowWhenSwitchedOn) {
    render_at(30.0f);
    const Image without = read_window_image();
    shell.show_overlay = true;
    reset_production();
    render_at(30.0f);
    shell.show_overlay = false;
    const Image with = read_window_image();
    // The overlay's first lines sit at x 36 + 24 ..., y 60 ...: glyphs add light there.
    int brighter = 0;
    for (int y = 40; y < 200; ++y)
        for (int x = 40; x < 400; ++x)
            if (brightness(with.at(x, y)) > brightness(without.at(x, y)) + 20) brighter += 1;
    EXPECT_GT(brighter, 500);
    // Nowhere far from the overlay does the picture change.
    int changed_elsewhere = 0;
    for (int y = 500; y < 700; y += 2)
        for (int x = 800; x < 1200; x += 2)
            if (std::abs(brightness(with.at(x, y)) - brightness(without.at(x, y))) > 20) changed_elsewhere += 1;
    EXPECT_EQ(changed_elsewhere, 0);
    if (!png_dir().empty()) write_png(with, png_dir() + "/overlay.png");
}

}  // namespace

namespace {

bool same(const Pixel& p, int r, int g, int b, int tolerance = 2) {
    return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance &&
           std::abs(p.b - b) <= tolerance;
}

// The boot console as composed into scene_target, before blur and monitor look: the frame's
// rectangles at their exact pixels, the label, the text and the cursor.
TEST_F(DirectorRender, BootConsoleComposition) {
    render_at(0.5f);  // demo time about 0.48 s: row 16, cursor on
    ASSERT_EQ(director_state.effect_id, 16);
    const Image scene = read_scene_image();
    if (!png_dir().empty()) write_png(scene, png_dir() + "/scene_boot.png");
    const int console[3] = {56, 48, 64};  // 0.21875, 0.1875, 0.25 of 256
    // Title bar (60..1140 x 60..90), gadgets, borders: white.
    for (const auto& p : {std::pair{600, 61}, {1139, 89}, {1150, 61}, {1218, 70}, {61, 400}, {1218, 400},
                          {640, 658}})
        EXPECT_TRUE(same(scene.at(p.first, p.second), 255, 255, 255)) << p.first << "," << p.second;
    // Gaps between title bar and gadgets show the clear colour (console colour).
    EXPECT_TRUE(same(scene.at(1142, 75), console[0], console[1], console[2]));
    // Grooves in the title bar: console colour at y 66..71 and 78..83, white between.
    EXPECT_TRUE(same(scene.at(600, 67), console[0], console[1], console[2]));
    EXPECT_TRUE(same(scene.at(600, 75), 255, 255, 255));
    EXPECT_TRUE(same(scene.at(600, 80), console[0], console[1], console[2]));
    // Label field 63..159 x 63..87: white bar with dark letters (additive over console colour).
    int white = 0, dark = 0;
    for (int y = 63; y < 87; ++y)
        for (int x = 63; x < 159; ++x) {
            const Pixel& p = scene.at(x, y);
            if (same(p, 255, 255, 255)) white += 1;
            if (same(p, console[0], console[1], console[2])) dark += 1;
        }
    EXPECT_GT(white, 1000);
    EXPECT_GT(dark, 200);
    // Inside the window: the clear colour, and white glyph pixels on the first text line
    // (centre 105, 8 s = 24 pixels tall).
    EXPECT_TRUE(same(scene.at(900, 400), console[0], console[1], console[2]));
    int glyph = 0;
    for (int y = 93; y < 117; ++y)
        for (int x = 78; x < 400; ++x)
            if (scene.at(x, y).r > 200) glyph += 1;
    EXPECT_GT(glyph, 300);
    // The cursor block after the last line (line 3, column 1: centre (78, 105 + 3 * 24)),
    // tinted from the console colour: (56 + 64, 48 + 48, 64 + 48) / 256 of full scale.
    const Pixel& cursor = scene.at(78, 177);
    EXPECT_TRUE(same(cursor, 120, 96, 112, 3))
        << int(cursor.r) << " " << int(cursor.g) << " " << int(cursor.b);
    // The corner masks are black in the scene already.
    EXPECT_TRUE(same(scene.at(0, 0), 0, 0, 0));
    EXPECT_TRUE(same(scene.at(1279, 719), 0, 0, 0));

    // Second half of the bar: no cursor.
    render_at(1.5f);
    const Image later = read_scene_image();
    EXPECT_TRUE(same(later.at(78, 177), console[0], console[1], console[2]));
}

}  // namespace

namespace {

int lit_pixels(const Image& image, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (brightness(image.at(x, y)) > 40) n += 1;
    return n;
}

// The emblem pyramid behind its eight bars: closed bars hide it, bars opened by fresh pulses show
// it, and it stays inside the bars' span (x 484..796 at scale 3).
TEST_F(DirectorRender, EmblemBarsOpenOnPulses) {
    render_at(10.0f);
    ASSERT_EQ(director_state.effect_id, 1);
    const ScreenLayout& m = shell.layout;
    const int x0 = m.bars_x, x1 = m.bars_x + 8 * m.bar_width;
    const int y0 = m.bars_y, y1 = m.bars_y + m.bar_height;
    ASSERT_EQ(x0, 484);
    ASSERT_EQ(x1, 796);

    for (Pulse& p : sync_state.pulses) p = Pulse{0.0f, 1.0f};  // never pulsed: closed
    render_frame();
    const Image closed = read_scene_image();
    EXPECT_EQ(lit_pixels(closed, x0, y0, x1, y1 - 8), 0);

    for (Pulse& p : sync_state.pulses) p = Pulse{frame_clock.anim_time, 0.5f};  // just pulsed
    render_frame();
    const Image open = read_scene_image();
    if (!png_dir().empty()) write_png(open, png_dir() + "/scene_emblem_open.png");
    EXPECT_GT(lit_pixels(open, x0, y0, x1, y1), 5000);
    EXPECT_GT(yellow_pixels(open, x0, y0, x1, y1), 200);
    // Nothing of the emblem left or right of the bars (above the mirror line).
    EXPECT_EQ(lit_pixels(open, 300, y0, x0 - 4, 400), 0);
    EXPECT_EQ(lit_pixels(open, x1 + 4, y0, 980, 400), 0);
}

}  // namespace

namespace {

// The last value a frame left in a program's uniform (a program keeps its uniforms after use).
using GetUniformFloats = void (*)(GLuint program, GLint location, GLfloat* values);
using GetUniformInts = void (*)(GLuint program, GLint location, GLint* values);

float uniform_float(const ShaderProgram* program, int location) {
    static auto get = reinterpret_cast<GetUniformFloats>(platform::backend().get_proc_address("glGetUniformfv"));
    GLfloat v[4] = {-999, -999, -999, -999};
    if (location >= 0) get(program->program, location, v);
    return v[0];
}

std::pair<float, float> uniform_vec2(const ShaderProgram* program, int location) {
    static auto get = reinterpret_cast<GetUniformFloats>(platform::backend().get_proc_address("glGetUniformfv"));
    GLfloat v[4] = {-999, -999, -999, -999};
    if (location >= 0) get(program->program, location, v);
    return {v[0], v[1]};
}

int uniform_int(const ShaderProgram* program, int location) {
    static auto get = reinterpret_cast<GetUniformInts>(platform::backend().get_proc_address("glGetUniformiv"));
    GLint v[4] = {-999, -999, -999, -999};
    if (location >= 0) get(program->program, location, v);
    return v[0];
}

// The uniform values the pass chain feeds its programs, read back after a frame.
TEST_F(DirectorRender, PassChainUniforms) {
    // The emblem screen: raster bars and mirror; the final chain runs on every screen.
    render_at(20.0f);
    ASSERT_EQ(director_state.effect_id, 1);
    const float time = frame_clock.screen_time;
    struct FloatCase {
        const char* what;
        const ShaderProgram* program;
        int location;
        float expected;
    };
    // Blur passes keep the values of their last use: the second glow pair.
    const FloatCase finals[] = {
        {"blur_h value (last: glow 3rd pass)", blur_h_program, blur_h_uniforms.value, 2.0f / 1280},
        {"blur_h scale", blur_h_program, blur_h_uniforms.screen_w, 1.0f / 3.0f},
        {"blur_v value (last: glow 4th pass)", blur_v_program, blur_v_uniforms.value, 1.5f / 720},
        {"blur_v scale", blur_v_program, blur_v_uniforms.screen_h, 1.0f / 3.0f},
        {"glow step", glow_program, glow_uniforms.step, 0.025f},
        {"glow value1", glow_program, glow_uniforms.value1, 0.5f},
        {"glow value2", glow_program, glow_uniforms.value2, 0.5f},
        {"display value", display_program, display_uniforms.value, 4.0f / 1280},
        {"display deform", display_program, display_uniforms.deform, 0.5f},
        {"display flash", display_program, display_uniforms.flash, sync_state.flash.value},
        {"raster number", raster_bars_program, raster_bars_uniforms.number, 8.0f},
        {"raster alpha", raster_bars_program, raster_bars_uniforms.alpha, 0.875f},
        {"raster speed", raster_bars_program, raster_bars_uniforms.speed, 0.25f},
        {"raster limit", raster_bars_program, raster_bars_uniforms.limit, 1.0f},
        {"mirror value", mirror_program, mirror_uniforms.value, 0.3625f},
    };
    for (const FloatCase& c : finals) {
        ASSERT_GE(c.location, 0) << c.what;
        EXPECT_FLOAT_EQ(uniform_float(c.program, c.location), c.expected) << c.what;
    }
    ASSERT_GE(display_uniforms.time, 0);
    EXPECT_FLOAT_EQ(uniform_float(display_program, display_uniforms.time), time);
    ASSERT_GE(display_uniforms.scanline, 0);
    EXPECT_EQ(uniform_int(display_program, display_uniforms.scanline), 1);
    ASSERT_GE(display_uniforms.screen_w, 0);
    EXPECT_EQ(uniform_int(display_program, display_uniforms.screen_w), 1280);
    ASSERT_GE(display_uniforms.screen_h, 0);
    EXPECT_EQ(uniform_int(display_program, display_uniforms.screen_h), 720);
    ASSERT_GE(display_uniforms.sync, 0);
    {
        const float expected = std::fabs(std::cos((frame_clock.anim_time - sync_state.beat.start) * 8.0f) *
                                         sync_state.beat.value);
        EXPECT_FLOAT_EQ(uniform_float(display_program, display_uniforms.sync), expected);
    }

    // The grid screen: background "value" -8 x sync1, resolution (0.5, 0.5), radial blur off.
    render_at(56.0f);
    ASSERT_EQ(director_state.effect_id, 7);
    ASSERT_GE(bg_grid_uniforms.value, 0);
    EXPECT_FLOAT_EQ(uniform_float(bg_grid_program, bg_grid_uniforms.value), -8.0f * sync_state.sync1.value);
    const auto resolution = uniform_vec2(bg_grid_program, bg_grid_uniforms.resolution);
    EXPECT_EQ(resolution.first, 0.5f);
    EXPECT_EQ(resolution.second, 0.5f);
    EXPECT_FLOAT_EQ(uniform_float(raster_bars_program, raster_bars_uniforms.number), 12.0f);
    EXPECT_FLOAT_EQ(uniform_float(raster_bars_program, raster_bars_uniforms.speed), 0.5f);

    // Effect 20: the sponge's type 1 and the coloured radial blur.
    render_at(175.0f);
    ASSERT_EQ(director_state.effect_id, 20);
    ASSERT_GE(bg_sponge_uniforms.type, 0);
    EXPECT_EQ(uniform_int(bg_sponge_program, bg_sponge_uniforms.type), 1);
    EXPECT_FLOAT_EQ(uniform_float(radial_blur_program, radial_blur_uniforms.value1), 0.625f);
    EXPECT_FLOAT_EQ(uniform_float(radial_blur_program, radial_blur_uniforms.value2), 0.9875f);
    EXPECT_FLOAT_EQ(uniform_float(radial_blur_program, radial_blur_uniforms.color), 0.0625f);

    // Effect 5: the towers get sync1 and sync2; the bars are limited to the lower half.
    render_at(215.0f);
    ASSERT_EQ(director_state.effect_id, 5);
    ASSERT_GE(bg_towers_uniforms.value1, 0);
    EXPECT_FLOAT_EQ(uniform_float(bg_towers_program, bg_towers_uniforms.value1), sync_state.sync1.value);
    EXPECT_FLOAT_EQ(uniform_float(raster_bars_program, raster_bars_uniforms.limit), 0.525f);
    EXPECT_FLOAT_EQ(uniform_float(raster_bars_program, raster_bars_uniforms.number), 24.0f);
    EXPECT_FLOAT_EQ(uniform_float(raster_bars_program, raster_bars_uniforms.speed), 0.0f);
}

}  // namespace

namespace {

// The triangle figure alone over black: three corner triangles add (0.125, 0.0625, 0), the centre
// triangle stays open, and nothing is drawn outside the outer triangle.
TEST_F(DirectorRender, TriangleFigureAddsItsCornerTriangles) {
    render_at(215.0f);
    ASSERT_EQ(director_state.effect_id, 5);
    DirectorState& d = director_state;
    d.background = Background::none;
    d.raster_bars_pass = false;
    d.logo_layer = false;
    d.text3d_layer = false;
    d.logo_intensity = 1.0f;
    render_frame();
    const Image scene = read_scene_image();
    if (!png_dir().empty()) write_png(scene, png_dir() + "/scene_triangle.png");
    const int cx = d.triangle_x, cy = d.triangle_y;  // (640, 366)
    EXPECT_TRUE(same(scene.at(cx, cy - 117), 32, 16, 0)) << "top corner triangle";
    EXPECT_TRUE(same(scene.at(cx - 101, cy + 58), 32, 16, 0)) << "lower left corner triangle";
    EXPECT_TRUE(same(scene.at(cx + 101, cy + 58), 32, 16, 0)) << "lower right corner triangle";
    EXPECT_TRUE(same(scene.at(cx, cy), 0, 0, 0)) << "open centre";
    EXPECT_TRUE(same(scene.at(cx, cy - 170), 0, 0, 0)) << "above the outer triangle";
    EXPECT_TRUE(same(scene.at(cx - 160, cy - 60), 0, 0, 0)) << "left of it";
    // The outline drawn over the fill doubles the colour on the edges.
    int edge = 0;
    for (int y = cy - 160; y < cy + 90; ++y)
        for (int x = cx - 150; x < cx + 150; ++x)
            if (same(scene.at(x, y), 64, 32, 0)) edge += 1;
    EXPECT_GT(edge, 500);
}

}  // namespace

namespace {

// The backgrounds that shade two pixels per fragment (the left half of half_target, the right half
// through the second output and the copies that put it in place) against the same frame shaded
// one pixel per fragment. The second ray's point is p.x + 1 rather than the rasterizer's own
// coordinate, so a few silhouette pixels may differ; a misplaced or missing half differs nearly
// everywhere.
TEST_F(DirectorRender, TwoPixelBackgroundsMatchTheOnePixelRoute) {
    struct Case {
        float t;
        int effect;
        ShaderProgram* const* program;
    };
    const Case cases[] = {
        {56.0f, 7, &bg_grid_program},         // grid, raster bars over it
        {75.0f, 2, &bg_structure_program},
        {105.0f, 8, &bg_dots_program},        // radial blur read from half_target
        {155.0f, 15, &bg_tube_program},
        {215.0f, 5, &bg_towers_program},
    };
    ASSERT_TRUE(half_target_paired) << "llvmpipe completes a framebuffer with two colour outputs";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "effect " << c.effect << " at " << c.t << " s");
        render_at(c.t);
        ASSERT_EQ(director_state.effect_id, c.effect);
        ASSERT_TRUE(writes_two_pixels(*c.program));
        const Image two = read_scene_image();
        half_target_paired = false;
        render_frame();
        half_target_paired = true;
        const Image one = read_scene_image();
        int differing = 0;
        for (size_t i = 0; i < one.pixels.size(); ++i) {
            const Pixel& a = one.pixels[i];
            const Pixel& b = two.pixels[i];
            if (std::abs(a.r - b.r) > 8 || std::abs(a.g - b.g) > 8 || std::abs(a.b - b.b) > 8) differing += 1;
        }
        EXPECT_LE(differing * 100, 2 * static_cast<int>(one.pixels.size())) << differing << " pixels differ";
        EXPECT_GT(spread(two, width / 2, 0, width, height), 4.0) << "the right half holds a picture";
    }
}

}  // namespace
