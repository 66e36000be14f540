// The ten ray-marched backgrounds on llvmpipe against C++ references of their marches, on the
// 32 x 18 half-size target of a 64 x 36 window, drawn as the composition draws them (whole-window
// viewport, "resolution" 0.5, 0.5). Float differences at silhouettes are expected, so the test
// asks for a median difference below 2/255 and 95 % of the pixels within 8/255.
#include "background_reference.h"
#include "gl_harness.h"
#include "pixel_check.h"
#include "shader_sources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace {

using background_reference::ColourFunction;
using background_reference::Controls;
using gl_harness::Uniform;
using pixel_check::Rgba;

constexpr int window_width = 64, window_height = 36;
constexpr int width = window_width / 2, height = window_height / 2;

struct Background {
    const char* name;
    int fragment_id;
    ColourFunction reference;
};

const Background backgrounds[] = {
    {"bg_structure_program", 354, background_reference::bg_structure},
    {"bg_mountains_program", 355, background_reference::bg_mountains},
    {"bg_tunnel_program", 356, background_reference::bg_tunnel},
    {"bg_towers_program", 357, background_reference::bg_towers},
    {"bg_tube_program", 376, background_reference::bg_tube},
    {"bg_grid_program", 361, background_reference::bg_grid},
    {"bg_sponge_program", 368, background_reference::bg_sponge},
    {"bg_cells_program", 375, background_reference::bg_cells},
    {"bg_dots_program", 363, background_reference::bg_dots},
    {"bg_pores_program", 364, background_reference::bg_pores},
};

const Background& background(int fragment_id) {
    for (const Background& b : backgrounds) {
        if (b.fragment_id == fragment_id) return b;
    }
    return backgrounds[0];
}

// Every uniform a background might declare; each program picks the ones it has. "sync" of the
// sponge is declared but not read, so any value serves.
std::vector<Uniform> uniforms_for(const Controls& c) {
    return {gl_harness::uniform_vec2("resolution", 0.5f, 0.5f), gl_harness::uniform_float("time", c.time),
            gl_harness::uniform_float("value", c.value),        gl_harness::uniform_float("value1", c.value),
            gl_harness::uniform_float("value2", c.value2),      gl_harness::uniform_int("type", c.type),
            gl_harness::uniform_float("sync", 0.7f)};
}

// p at the centre of target pixel (x, y): tc = (x + 0.5) / window, position = tc / 0.5.
glsl::vec2 p_at(int x, int y) {
    return {-1.0f + 2.0f * ((x + 0.5f) / window_width / 0.5f), -1.0f + 2.0f * ((y + 0.5f) / window_height / 0.5f)};
}

class BackgroundTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(gl_harness::ensure_context(&error)) << error;
    }

    std::vector<uint8_t> render(int fragment_id, const Controls& controls) {
        std::string log;
        GLuint program = gl_harness::build_program(shader_source_text(316), shader_source_text(fragment_id), &log);
        EXPECT_NE(program, 0u) << log;
        auto pixels = gl_harness::render(program, uniforms_for(controls), width, height, window_width, window_height);
        glDeleteProgram(program);
        return pixels;
    }
};

pixel_check::Reference reference_of(const Background& b, const Controls& c) {
    return [&b, c](int x, int y) -> std::optional<Rgba> {
        glsl::vec3 colour = b.reference(p_at(x, y), c);
        return Rgba{colour.x, colour.y, colour.z, 1.0f};
    };
}

void expect_close_to_reference(const std::vector<uint8_t>& pixels, const pixel_check::Reference& reference) {
    pixel_check::Comparison c = pixel_check::compare(pixels, width, height, reference, 8);
    ASSERT_EQ(c.checked, width * height);
    std::vector<int> sorted = c.differences;
    std::sort(sorted.begin(), sorted.end());
    int median = sorted[sorted.size() / 2];
    long within = std::count_if(sorted.begin(), sorted.end(), [](int d) { return d <= 8; });
    if (std::getenv("SHADERS_VERBOSE")) {  // figures for a person tuning the bounds
        std::set<uint32_t> colours;
        for (size_t i = 0; i < pixels.size(); i += 4) colours.insert(pixels[i] | pixels[i + 1] << 8 | pixels[i + 2] << 16);
        printf("median %d, within 8: %ld of %zu, worst %d, distinct colours %zu\n", median, within, sorted.size(), c.worst, colours.size());
    }
    EXPECT_LT(median, 2) << c.first_failures;
    // llvmpipe follows the single-precision reference far closer than that away from silhouettes:
    // this catches small slips in a constant that the looser bounds let through.
    long close = std::count_if(sorted.begin(), sorted.end(), [](int d) { return d <= 2; });
    EXPECT_GE(close * 100, 98L * long(sorted.size())) << close << " of " << sorted.size() << " within 2/255";
    EXPECT_GE(within * 100, 95L * long(sorted.size())) << within << " of " << sorted.size() << " within 8/255; "
                                                       << c.first_failures;
}

TEST_F(BackgroundTest, EachMatchesItsReferenceMarchAtTimeZeroAndLater) {
    struct Case {
        int fragment_id;
        Controls later;  // time, value (value1), value2, type
    };
    const Case cases[] = {
        {354, {9.5f, 0.6f, 0.0f, 0}},  {355, {6.2f, -0.4f, 0.0f, 0}}, {356, {11.3f, 0.7f, 0.0f, 0}},
        {357, {4.1f, 0.3f, 0.2f, 0}},  {376, {8.7f, 0.5f, 0.0f, 0}},  {361, {5.4f, -3.2f, 0.0f, 0}},
        {368, {7.7f, 0.5f, 0.0f, 1}},  {375, {9.9f, 0.45f, 0.0f, 0}}, {363, {6.6f, 0.35f, 0.0f, 0}},
        {364, {12.5f, 0.6f, 0.0f, 0}},
    };
    for (const Case& c : cases) {
        const Background& b = background(c.fragment_id);
        for (const Controls& controls : {Controls{}, c.later}) {
            SCOPED_TRACE(testing::Message() << b.name << " at time " << controls.time);
            expect_close_to_reference(render(b.fragment_id, controls), reference_of(b, controls));
        }
    }
}

TEST_F(BackgroundTest, TowersFadeToBlackWhenEitherControlReachesOne) {
    for (const Controls& controls : {Controls{3.0f, 1.0f, 0.0f, 0}, Controls{3.0f, 0.0f, 1.0f, 0}}) {
        auto pixels = render(357, controls);
        for (size_t i = 0; i < pixels.size(); i += 4) {
            ASSERT_EQ(pixels[i] + pixels[i + 1] + pixels[i + 2], 0) << "pixel " << i / 4;
            ASSERT_EQ(pixels[i + 3], 255);
        }
    }
    // Just short of 1 the picture is not black yet.
    auto pixels = render(357, Controls{3.0f, 0.5f, 0.0f, 0});
    EXPECT_TRUE(std::any_of(pixels.begin(), pixels.end(), [](uint8_t v) { return v > 8 && v != 255; }));
}

TEST_F(BackgroundTest, DotsAtValueOneShadeTheCameraPositionEverywhere) {
    const Controls controls{5.0f, 1.0f, 0.0f, 0};
    auto pixels = render(363, controls);
    // No step is taken, t stays 0, and the colour depends on nothing but the camera position.
    glsl::vec3 at_camera = background_reference::bg_dots({0.0f, 0.0f}, controls);
    pixel_check::expect_match(pixels, width, height, [&](int, int) -> std::optional<Rgba> {
        return Rgba{at_camera.x, at_camera.y, at_camera.z, 1.0f};
    }, 2, 1.0f);
    EXPECT_GT(pixel_check::to_byte(at_camera.x), 0);  // a shaded colour, not black
}

TEST_F(BackgroundTest, SpongeShowsTheFirstPaletteOnlyForTypeZero) {
    const Background& sponge = background(368);
    std::vector<uint8_t> images[3];
    for (int type = 0; type < 3; ++type) {
        SCOPED_TRACE(type);
        Controls controls{4.0f, 0.0f, 0.0f, type};
        images[type] = render(368, controls);
        expect_close_to_reference(images[type], reference_of(sponge, controls));
    }
    EXPECT_EQ(images[1], images[2]);
    pixel_check::Comparison c = pixel_check::compare(images[0], width, height, [&](int x, int y) -> std::optional<Rgba> {
        const uint8_t* t = &images[1][(size_t(y) * width + x) * 4];
        return Rgba{t[0] / 255.0f, t[1] / 255.0f, t[2] / 255.0f, 1.0f};
    }, 8);
    std::sort(c.differences.begin(), c.differences.end());
    EXPECT_GT(c.differences[c.differences.size() / 2], 8);  // the palettes differ over most of the picture
}

}  // namespace
