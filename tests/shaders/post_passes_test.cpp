// The eight image passes rendered on llvmpipe from small known textures, read back and compared
// with C++ references of the same formulas at the same pixel centres (2/255 tolerance).
#include "gl_harness.h"
#include "glsl_math.h"
#include "pixel_check.h"
#include "shader_sources.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using gl_harness::uniform_float;
using gl_harness::uniform_int;
using pixel_check::Image;
using pixel_check::Rgba;

constexpr float PI = 3.14159265358979323846f;

class PostPassTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(gl_harness::ensure_context(&error)) << error;
    }
    void TearDown() override {
        for (GLuint texture : textures_) glDeleteTextures(1, &texture);
        if (program_) glDeleteProgram(program_);
    }

    GLuint program(int fragment_id) {
        std::string log;
        program_ = gl_harness::build_program(shader_source_text(316), shader_source_text(fragment_id), &log);
        EXPECT_NE(program_, 0u) << log;
        return program_;
    }
    // Uploads the image and binds it on the unit; unit 0 is left active.
    void bind(const Image& image, int unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        GLuint texture = gl_harness::make_texture(image.width, image.height, image.rgba);
        textures_.push_back(texture);
        glActiveTexture(GL_TEXTURE0);
    }

    GLuint program_ = 0;
    std::vector<GLuint> textures_;
};

Image random_image(int width, int height, uint32_t seed) {
    Image image{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
    for (uint8_t& byte : image.rgba) {
        seed = seed * 1664525u + 1013904223u;
        byte = uint8_t(seed >> 24);
    }
    return image;
}

// Pixel centre of (x, y) in a viewport of width x height, as the quad interpolates tc there.
glsl::vec2 tc_at(int x, int y, int width, int height) {
    return {(x + 0.5f) / width, (y + 0.5f) / height};
}

TEST_F(PostPassTest, CopyKeepsColourAndForcesAlphaOne) {
    Image source = random_image(8, 4, 7);
    for (size_t i = 3; i < source.rgba.size(); i += 16) source.rgba[i] = 0;  // some fully transparent texels
    bind(source, 0);
    GLuint p = program(332);
    auto pixels = gl_harness::render(p, {uniform_int("texture", 0)}, 8, 4, 8, 4);
    pixel_check::expect_match(pixels, 8, 4, [&](int x, int y) -> std::optional<Rgba> {
        Rgba t = source.texel(x, y);
        return Rgba{t[0], t[1], t[2], 1.0f};
    }, 0, 1.0f);
}

struct BlurCase {
    int fragment_id;
    bool horizontal;
    int downscale;      // 1: full-size target; 3: third-size target (viewport three times larger)
    float taps_apart;   // tap step in texels
};

TEST_F(PostPassTest, BlurTakesNineWeightedTapsOverTheWholeTarget) {
    const BlurCase cases[] = {
        {317, true, 1, 0.0f}, {318, false, 1, 0.0f}, {317, true, 1, 1.0f},
        {318, false, 1, 1.0f}, {317, true, 3, 2.0f}, {318, false, 3, 1.0f},
        // The soft blur fetches the texel its first and second taps share once.
        {319, true, 1, 0.625f}, {317, true, 1, 0.625f},
    };
    const int width = 16, height = 8;
    const float weights[9] = {0.04f, 0.08f, 0.12f, 0.16f, 0.20f, 0.16f, 0.12f, 0.08f, 0.04f};
    Image source = random_image(width, height, 99);
    bind(source, 0);
    for (const BlurCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << c.fragment_id << " downscale " << c.downscale << " step "
                                        << c.taps_apart);
        GLuint p = program(c.fragment_id);
        float scale = 1.0f / c.downscale;
        float value = c.taps_apart / (c.horizontal ? width : height);
        auto pixels = gl_harness::render(
            p, {uniform_int("texture", 0), uniform_float("screen_w", scale), uniform_float("screen_h", scale),
                uniform_float("time", 5.0f), uniform_float("value", value)},
            width, height, width * c.downscale, height * c.downscale);
        glDeleteProgram(p);
        program_ = 0;
        pixel_check::expect_match(pixels, width, height, [&](int x, int y) -> std::optional<Rgba> {
            Rgba sum{};
            for (int k = -4; k <= 4; ++k) {
                // Tap k lies 0.5 + k step texels from the pixel's texel edge (exact at these sizes).
                const int offset = int(std::floor(0.5f + k * c.taps_apart));
                int sx = c.horizontal ? x + offset : x;
                int sy = c.horizontal ? y : y + offset;
                Rgba t = source.texel((sx + width * 4) % width, (sy + height * 4) % height);
                for (int ch = 0; ch < 4; ++ch) sum[ch] += weights[k + 4] * t[ch];
            }
            if (c.fragment_id == 319) sum[3] = 1.0f;  // the soft blur blurs colour only
            return sum;
        }, c.taps_apart == 0.0f ? 1 : 2, 1.0f);
    }
}

// The combine finishes the soft blur: it blurs the across-blurred scene down (nine taps 0.625 texel
// apart, the nearest texel each, so taps 1 and 2 on a side share one), rounds it to 8 bits as a
// target would, thresholds it and adds the glow. A step of 0 is the plain combine of one texel.
TEST_F(PostPassTest, GlowAddsTheThresholdedSoftSceneToTheGlow) {
    struct GlowCase {
        float step, value1, value2, taps_apart;
    };
    const GlowCase cases[] = {{0.5f, 0.0f, 1.0f, 0.0f},    {0.25f, 0.5f, 0.75f, 0.0f}, {0.875f, 1.0f, 0.0f, 0.0f},
                              {0.5f, 0.0f, 1.0f, 0.625f},  {0.25f, 0.5f, 0.75f, 0.625f}};
    const float weights[9] = {0.04f, 0.08f, 0.12f, 0.16f, 0.20f, 0.16f, 0.12f, 0.08f, 0.04f};
    const int size = 8;
    Image glow = random_image(size, size, 3);
    Image scene = random_image(size, size, 4);
    bind(glow, 0);
    bind(scene, 1);
    for (const GlowCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.step << " value1 " << c.value1 << " value2 " << c.value2
                                        << " taps " << c.taps_apart);
        GLuint p = program(341);
        auto pixels = gl_harness::render(
            p, {uniform_int("texture", 0), uniform_int("texture_prv", 1), uniform_int("screen_w", 1280),
                uniform_float("step", c.step), uniform_float("value", c.taps_apart / size),
                uniform_float("value1", c.value1), uniform_float("value2", c.value2)},
            size, size, size, size);
        glDeleteProgram(p);
        program_ = 0;
        pixel_check::expect_match(pixels, size, size, [&](int x, int y) -> std::optional<Rgba> {
            Rgba soft{};
            for (int k = -4; k <= 4; ++k) {
                // Tap k lies at 0.5 + 0.625 k texels from the pixel's texel edge (exact at this size).
                int sy = y + int(std::floor(0.5f + c.taps_apart * k));
                Rgba t = scene.texel(x, (sy + size * 4) % size);
                for (int ch = 0; ch < 4; ++ch) soft[ch] += weights[k + 4] * t[ch];
            }
            Rgba g = glow.texel(x, y), out{};
            for (int ch = 0; ch < 3; ++ch) {
                float stored = pixel_check::to_byte(soft[ch]) / 255.0f;
                out[ch] = g[ch] * c.value1 + glsl::smoothstep(c.step, 1.0f, stored) * c.value2;
            }
            out[3] = 1.0f;  // colour only
            return out;
        }, 2, 1.0f);
        if (c.value1 == 0.0f && c.value2 == 1.0f && c.taps_apart == 0.0f) {
            // Below the step every colour channel is pure black.
            for (size_t i = 0; i < pixels.size(); ++i) {
                if (i % 4 != 3 && scene.rgba[i] / 255.0f < c.step) {
                    EXPECT_EQ(pixels[i], 0) << "byte " << i;
                }
            }
        }
    }
}

TEST_F(PostPassTest, RadialBlurWalksHalfwayToTheCentreWithFringes) {
    struct RadialCase {
        float value1, value2, color;
    };
    const RadialCase cases[] = {{0.0f, 0.9f, 0.5f}, {0.2f, 0.9f, 0.0f}, {0.3f, 0.95f, 0.75f}};
    const int width = 16, height = 8;  // the half-size target of a 32 x 16 window
    Image scene = pixel_check::block_image(8, 2);
    bind(scene, 0);
    for (const RadialCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value1 << " " << c.value2 << " " << c.color);
        GLuint p = program(359);
        auto pixels = gl_harness::render(p, {uniform_int("texture", 0), uniform_float("value1", c.value1),
                                             uniform_float("value2", c.value2), uniform_float("color", c.color)},
                                         width, height, 2 * width, 2 * height);
        glDeleteProgram(p);
        program_ = 0;
        pixel_check::expect_match(pixels, width, height, [&](int x, int y) -> std::optional<Rgba> {
            glsl::vec2 tc = tc_at(x, y, 2 * width, 2 * height);
            glsl::vec2 pos{-1.0f + 4.0f * tc.x, -1.0f + 4.0f * tc.y};
            bool ambiguous = false;
            auto f = [&](glsl::vec2 s) { return scene.sample(0.5f * s.x - 0.5f, 0.5f * s.y - 0.5f, &ambiguous); };
            Rgba source = f(pos);
            float total[3] = {0.0f, 1.0f, 1.0f};
            glsl::vec2 d{-pos.x / 64.0f, -pos.y / 64.0f};
            float w = c.value1;
            glsl::vec2 s = pos;
            for (int i = 0; i < 32; ++i) {
                Rgba e = f(s);
                total[0] += w * (e[0] + c.color * (e[0] - pos.x));
                total[1] += w * (e[1] + c.color * (e[2] + pos.y));
                total[2] += w * (e[2] + c.color * (e[1] + pos.x));
                w = w * c.value2;
                s = s + d;
            }
            if (ambiguous) return std::nullopt;
            return Rgba{0.625f * source[0] + 0.025f * total[0], 0.625f * source[1] + 0.025f * total[1],
                        0.625f * source[2] + 0.025f * total[2], 1.0f};
        }, 2, 0.6f);
    }
}


TEST_F(PostPassTest, RasterBarsReplaceOnlyPixelsWithAFullChannelBelowTheLimit) {
    // Columns of pixel kinds: white, (1, 0.5, 0.5), (0.99, 0.99, 0.99), black, pure green, grey-blue.
    const uint8_t kinds[6][3] = {{255, 255, 255}, {255, 128, 128}, {252, 252, 252}, {0, 0, 0}, {0, 255, 0}, {128, 128, 250}};
    const bool replaced_kind[6] = {true, true, false, false, true, false};
    const int width = 12, height = 16;
    Image source{width, height, std::vector<uint8_t>(width * height * 4)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* t = &source.rgba[(size_t(y) * width + x) * 4];
            for (int c = 0; c < 3; ++c) t[c] = kinds[x % 6][c];
            t[3] = 200;
        }
    }
    bind(source, 0);
    const int screen_h = 720;
    const float time = 2.5f, number = 3.0f, alpha = 0.8f, speed = 0.7f, limit = 0.6f;
    GLuint p = program(349);
    auto pixels = gl_harness::render(
        p, {uniform_int("texture", 0), uniform_int("screen_w", 1280), uniform_int("screen_h", screen_h),
            uniform_float("time", time), uniform_float("number", number), uniform_float("alpha", alpha),
            uniform_float("speed", speed), uniform_float("limit", limit)},
        width, height, width, height);
    int replaced = 0;
    pixel_check::expect_match(pixels, width, height, [&](int x, int y) -> std::optional<Rgba> {
        glsl::vec2 pos = tc_at(x, y, width, height);
        Rgba s = source.texel(x, y);
        if (pos.y > limit || !replaced_kind[x % 6]) return s;
        ++replaced;
        float k = float(screen_h / 64);
        float w1 = 0.5f * std::sin(time);
        float a = 0.875f * glsl::mod(pos.y * number - time * speed, 1.0f) + 0.25f;
        float rgb[3] = {0.5f + 0.375f * std::cos(pos.y * k - time + w1), 0.5f,
                        0.5f + 0.375f * std::sin(pos.y * k - time)};
        Rgba out{0.0f, 0.0f, 0.0f, 1.0f};
        for (int c = 0; c < 3; ++c) {
            float q = 8.0f * rgb[c] * a;
            if (std::fabs(q - std::round(q)) < 1e-3f) return std::nullopt;  // on a quantisation step
            out[c] = alpha * float(int(q) * 32) / 256.0f;
        }
        return out;
    }, 2, 0.9f);
    EXPECT_GT(replaced, 40);
}

TEST_F(PostPassTest, MirrorReflectsBelowTheLineOnly) {
    const int size = 16;
    Image source = pixel_check::block_image(size, 2, 230);
    bind(source, 0);
    for (float value : {-0.05f, 0.3625f, 0.6f}) {
        for (float time : {0.0f, 1.3f}) {
            SCOPED_TRACE(testing::Message() << "value " << value << " time " << time);
            GLuint p = program(350);
            auto pixels = gl_harness::render(p, {uniform_int("texture", 0), uniform_float("time", time),
                                                 uniform_float("value", value)},
                                             size, size, size, size);
            glDeleteProgram(p);
            program_ = 0;
            int mirrored = 0;
            pixel_check::expect_match(pixels, size, size, [&](int x, int y) -> std::optional<Rgba> {
                glsl::vec2 pos = tc_at(x, y, size, size);
                if (pos.y > value) return source.texel(x, y);
                ++mirrored;
                float a = 0.25f * (pos.y - value) *
                          std::cos(std::cos(16.0f * pos.x + time) + 256.0f * pos.y * pos.y + 2.0f * time);
                float my = 1.0875f - value - pos.y + a;
                bool ambiguous = false;
                Rgba m = source.sample(pos.x, my, &ambiguous);
                if (ambiguous) return std::nullopt;
                const Rgba ground{0.1f, 0.25f, 0.25f, 1.0f};
                bool empty = m[0] == 0.0f && m[1] == 0.0f && m[2] == 0.0f;
                float shade = -0.625f + 2.0f * my + 2.0f * a;
                Rgba out;
                for (int c = 0; c < 4; ++c) out[c] = (empty ? ground[c] : ground[c] + 2.0f * m[c]) * shade;
                return out;
            }, 2, 0.8f);
            if (value < 0.0f) {
                EXPECT_EQ(mirrored, 0);
                EXPECT_EQ(pixels, source.rgba);
            } else {
                EXPECT_GT(mirrored, 0);
            }
        }
    }
}

struct DisplayUniforms {
    float deform = 0.0f, sync = 0.0f, flash = 0.0f, time = 0.0f, value = 4.0f / 1280.0f;
    bool scanline = false;
    int screen_w = 1280, screen_h = 720;
};

// The display pass's sine for its grain in the same float steps: a half-turn reduction in three
// parts and the series to the 13th power. The grain multiplies it by 43758.5453 and keeps the
// fraction, so only the same steps give the same grain; the test below holds it to the true sine.
float grain_sine(float a) {
    float k = std::floor(a * 0.3183098861837907f + 0.5f);
    float r = a - k * 3.140625f;
    r = r - k * 9.670257568359375e-04f;
    r = r - k * 6.278329573009626e-07f;
    float u = r * r;
    float s = r * (1.0f + u * (-0.16666666666666666f + u * (0.008333333333333333f + u * (-1.984126984126984e-04f
        + u * (2.7557319223985893e-06f + u * (-2.505210838544172e-08f + u * 1.6059043836821613e-10f))))));
    float odd = k - 2.0f * std::floor(0.5f * k);
    return s - 2.0f * odd * s;
}

TEST(GrainSine, IsTheSineToWithinThreeUnitsOfTheLastPlaceOverTheArgumentsTheGrainSees) {
    // The grain's argument reaches about 91 x (the screen time + 1) either way.
    for (float a = -30000.0f; a <= 30000.0f; a += 0.37f) {
        ASSERT_NEAR(grain_sine(a), std::sin(double(a)), 2e-7) << a;
    }
}

// The monitor look at pixel (x, y) of a width x height window. *ambiguous is set where the GPU may
// round a fetch either way. The grain's argument comes from the pixel's centre in the pass's float
// steps, and its sine is the pass's own.
Rgba display_reference(const Image& image, int x, int y, int width, int height, const DisplayUniforms& u,
                       bool* ambiguous, bool* outside) {
    glsl::vec2 q = tc_at(x, y, width, height);
    float lens = PI / (u.deform + 0.0625f * u.sync);
    auto zoom = [&](glsl::vec2 p, float r) {
        float z = 1.5f - r * std::cos(p.x * PI / lens) - r * std::cos(p.y * PI / lens);
        return glsl::vec2{p.x * z - 0.5f, p.y * z - 0.5f};
    };
    // The GPU may round a coordinate this close to the border either way; the noise taps move
    // vertically by a random amount up to dy, so they keep a wider margin there.
    auto fetch = [&](glsl::vec2 u, float y_margin = 1e-4f) {
        const float margin = 1e-4f;
        if (std::fabs(u.x + 1.0f) < margin || std::fabs(u.x) < margin || std::fabs(u.y + 1.0f) < y_margin ||
            std::fabs(u.y) < y_margin)
            *ambiguous = true;
        if (u.x < -1.0f || u.x > 0.0f || u.y < -1.0f || u.y > 0.0f) {
            *outside = true;
            return Rgba{};
        }
        return image.sample(u.x, u.y, ambiguous);
    };
    auto random = [&](glsl::vec2 v) {
        float a = v.x * 12.9898f + v.y * 78.233f;
        float s = grain_sine(a) * 43758.5453f;
        return s - std::floor(s);
    };
    glsl::vec2 p{-1.0f + 2.0f * q.x, -1.0f + 2.0f * q.y};
    p.y = p.y + 0.025f * u.sync;
    const float w = float(width), h = float(height);
    glsl::vec2 centre{(2.0f * (x + 0.5f) - w) / w, (2.0f * (y + 0.5f) - h) / h + 0.025f * u.sync};
    glsl::vec2 z = zoom(p, 0.525f);
    float g = 32.0f * (2.0f - std::cos(PI / lens / 2.0f + z.x * PI / lens) - std::cos(PI / lens / 2.0f + z.y * PI / lens));
    float rnd1 = random({centre.x + u.time, centre.y - u.time});
    float rnd2 = random({centre.x - u.time, centre.y + u.time});
    float dy = rnd1 * (4.0f + 4.0f * u.sync) / float(u.screen_h);
    Rgba source = fetch(z), glass1 = fetch(zoom(p, 0.528f)), glass2 = fetch(zoom(p, 0.532f));
    float v = u.value * g;
    Rgba noise = source;
    if (u.scanline) {
        const float dy_margin = 0.02f;
        noise = {fetch({z.x - v, z.y + dy}, dy_margin)[0], fetch({z.x, z.y - dy}, dy_margin)[1],
                 fetch({z.x + v, z.y - dy}, dy_margin)[2], 0.0f};
    }
    float vignette = q.x * (6.0f - 6.0f * q.x) * q.y * (6.0f - 6.0f * q.y);
    Rgba out{0.0f, 0.0f, 0.0f, 1.0f};
    for (int c = 0; c < 3; ++c) {
        float colour = source[c] + glass1[c] * glass1[c] + 0.1f * glass2[c] + noise[c] + u.flash;
        if (u.scanline) {
            colour -= 0.125f * (rnd1 - rnd2);
            colour *= 0.75f + 0.25f * std::sin(z.x * float(2 * u.screen_w));
            colour *= 0.90f + 0.10f * std::cos(z.y * float(u.screen_h)) * std::sin(0.5f + z.x * float(u.screen_w));
        } else {
            colour *= 0.675f;
        }
        out[c] = colour * vignette;
    }
    return out;
}

std::vector<gl_harness::Uniform> display_uniforms(const DisplayUniforms& u) {
    return {uniform_int("texture", 0),        uniform_int("screen_w", u.screen_w), uniform_int("screen_h", u.screen_h),
            uniform_float("time", u.time),    uniform_float("flash", u.flash),     uniform_float("value", u.value),
            uniform_float("deform", u.deform), uniform_int("scanline", u.scanline ? 1 : 0),
            uniform_float("sync", u.sync)};
}

// With scanline false: (2 source + glass1^2 + 0.1 glass2 + flash) x 0.675 x the vignette.
TEST_F(PostPassTest, DisplayWithoutScanlinesIsTheStatedSumTimesTheVignette) {
    struct DisplayCase {
        DisplayUniforms uniforms;
        bool expect_black_border = false;
    };
    DisplayCase cases[3];
    cases[1].uniforms.deform = 0.9f, cases[1].uniforms.sync = 0.4f, cases[1].uniforms.flash = 0.05f;
    cases[1].uniforms.time = 3.7f;
    cases[2].uniforms.deform = 2.5f, cases[2].uniforms.time = 1.0f;  // the bulge pushes the corners out of -1..0
    cases[2].expect_black_border = true;
    const int width = 32, height = 18;
    Image image = pixel_check::block_image(8, 1);
    bind(image, 0);
    for (const DisplayCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "deform " << c.uniforms.deform << " sync " << c.uniforms.sync);
        GLuint p = program(320);
        auto pixels = gl_harness::render(p, display_uniforms(c.uniforms), width, height, width, height);
        glDeleteProgram(p);
        program_ = 0;
        int black_outside = 0;
        pixel_check::expect_match(pixels, width, height, [&](int x, int y) -> std::optional<Rgba> {
            bool ambiguous = false, outside = false;
            Rgba out = display_reference(image, x, y, width, height, c.uniforms, &ambiguous, &outside);
            if (ambiguous) return std::nullopt;
            if (outside && out[0] == 0.0f && out[1] == 0.0f && out[2] == 0.0f) {
                ++black_outside;
                const uint8_t* got = &pixels[(size_t(y) * width + x) * 4];
                EXPECT_EQ(got[0] + got[1] + got[2], 0) << x << "," << y;
            }
            return out;
        }, 2, 0.6f);
        if (c.expect_black_border) {
            EXPECT_GT(black_outside, 20);
        } else {
            EXPECT_EQ(black_outside, 0);
        }
    }
}

// The path the composition runs (scanline on): fringes, noise taps, grain and the two scanline
// patterns. The picture varies only across, so the random vertical offset of the noise taps
// changes nothing away from the top and bottom border, and the grain shows as it is. At time 0
// its two hashes are of the same point and cancel; later, with arguments in the hundreds and
// thousands, only a grain computed alike on every rasterizer matches the reference.
TEST_F(PostPassTest, DisplayWithScanlinesAddsFringesGrainAndLines) {
    const int width = 32, height = 18;
    Image columns{8, 8, std::vector<uint8_t>(8 * 8 * 4)};
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            uint8_t* t = &columns.rgba[(size_t(y) * 8 + x) * 4];
            t[0] = uint8_t(30 * x), t[1] = uint8_t(255 - 25 * x), t[2] = uint8_t((x * 97) % 256), t[3] = 255;
        }
    }
    bind(columns, 0);
    struct ScanlineCase {
        float value, time;
    };
    // No fringes, then fringes wide enough to reach other texels; the time as far as a screen runs.
    for (ScanlineCase c : {ScanlineCase{0.0f, 0.0f}, {24.0f / 1280.0f, 0.0f}, {0.0f, 7.25f}, {24.0f / 1280.0f, 41.3f}}) {
        SCOPED_TRACE(testing::Message() << "value " << c.value << " time " << c.time);
        DisplayUniforms u;
        u.deform = 0.9f, u.sync = 0.3f, u.flash = 0.1f, u.scanline = true;
        u.value = c.value, u.time = c.time;
        u.screen_w = width, u.screen_h = height;  // the pass covers the whole window, as in the program
        GLuint p = program(320);
        auto pixels = gl_harness::render(p, display_uniforms(u), width, height, width, height);
        glDeleteProgram(p);
        program_ = 0;
        pixel_check::expect_match(pixels, width, height, [&](int x, int y) -> std::optional<Rgba> {
            bool ambiguous = false, outside = false;
            Rgba out = display_reference(columns, x, y, width, height, u, &ambiguous, &outside);
            if (ambiguous) return std::nullopt;
            return out;
        }, 2, 0.6f);
    }
}

}  // namespace
