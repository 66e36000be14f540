// Emblem, skull, logo, triangle figure, colour bands and corner masks (pixel projection).
#include <GL/gl.h>

#include <cmath>

#include "director/director_state.h"
#include "director/frame_clock.h"
#include "director/geometry.h"
#include "director/layers.h"
#include "director/music_sync.h"
#include "director/untextured.h"
#include "gl/atlas.h"
#include "gl/draw.h"
#include "gl/random.h"
#include "gl/shell_state.h"

void draw_emblem() {
    const ScreenLayout& m = shell.layout;
    glBlendFunc(GL_SRC_COLOR, GL_SRC_ALPHA);
    glLoadIdentity();
    glColor3f(1.0f, 1.0f, 1.0f);
    // A pyramid of three emblems: one on top, two side by side below it.
    glTranslatef(static_cast<float>(m.emblem_x), static_cast<float>(m.emblem_y), 0.0f);
    draw_sprite(emblem_vertices, emblem_tex_coords, 8);
    glTranslatef(static_cast<float>(-m.emblem_width / 2), static_cast<float>(m.emblem_height), 0.0f);
    draw_sprite(emblem_vertices, emblem_tex_coords, 8);
    glTranslatef(static_cast<float>(m.emblem_width), 0.0f, 0.0f);
    draw_sprite(emblem_vertices, emblem_tex_coords, 8);

    // Eight black bars over it; each vanishes at its pulse and grows back from its left edge.
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glColor3f(0.0f, 0.0f, 0.0f);
    static int bar[8];
    const int quad[8] = {0, m.bar_height, m.bar_width, m.bar_height, m.bar_width, 0, 0, 0};
    for (int i = 0; i < 8; ++i) bar[i] = quad[i];
    point_untextured_arrays(bar, GL_INT);
    for (int i = 0; i < pulse_count; ++i) {
        const Pulse& p = sync_state.pulses[i];
        const float v = (frame_clock.anim_time - p.start) * p.rate;
        const float q = v > 1.5707964f ? 0.0f : 1.0f - std::sin(v);
        glLoadIdentity();
        glTranslatef(static_cast<float>(m.bars_x + m.bar_width * i), static_cast<float>(m.bars_y),
                     0.0f);
        glScalef(1.0f - q, 1.0f, 1.0f);
        glDrawArrays(GL_QUADS, 0, 4);
    }
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
}

void draw_skull() {
    const ScreenLayout& m = shell.layout;
    glLoadIdentity();
    glBlendFunc(GL_SRC_COLOR, GL_SRC_ALPHA);
    glTranslatef(static_cast<float>(m.skull_x), static_cast<float>(m.skull_y), 0.0f);
    glColor3f(0.75f, 0.5f, 0.0f);
    draw_sprite(skull_vertices, skull_tex_coords, 4);
}

void draw_logo() {
    const DirectorState& d = director_state;
    const float k = d.logo_intensity;
    glLoadIdentity();
    glBlendFunc(GL_SRC_COLOR, GL_SRC_ALPHA);
    glTranslatef(static_cast<float>(shell.layout.logo_x), static_cast<float>(d.logo_y), 0.0f);
    glColor3f(0.75f * k, 0.625f * k, 0.375f * k);
    draw_sprite(logo_vertices, logo_tex_coords, 4);
}

void draw_triangle_figure() {
    const DirectorState& d = director_state;
    const float k = d.logo_intensity;
    glDisable(GL_TEXTURE_2D);
    glBlendFunc(GL_ONE, GL_SRC_ALPHA);  // alpha 1: the figure adds to the scene
    point_untextured_arrays(triangle_figure, GL_FLOAT);
    glLoadIdentity();
    glColor3f(0.125f * k, 0.0625f * k, 0.0f);
    glTranslatef(static_cast<float>(d.triangle_x), static_cast<float>(d.triangle_y), 0.0f);
    glDrawArrays(GL_TRIANGLES, 0, triangle_figure_vertices);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glDrawArrays(GL_TRIANGLES, 0, triangle_figure_vertices);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_TEXTURE_2D);
}

namespace {

float random_channel() { return static_cast<float>(64 + next_random_remainder(64)) / 256.0f; }

// Where the stripes go: the GL calls when drawing, nothing when a skipped frame only keeps the
// random stream in step.
struct BandSink {
    void (*color)(float red, float green, float blue);
    void (*rect)(int x, int y, int w, int h);
};

void pick_band_color(const BandSink& sink) {
    const float blue = random_channel();
    const float green = random_channel();
    const float red = random_channel();
    sink.color(red, green, blue);
}

// The stripes of one frame. Every frame takes the same number of draws from the random stream
// whether or not it is drawn, so a frame's stripes depend only on its index, not on how many
// frames before it were drawn.
void run_bands(const BandSink& sink) {
    const int w = shell.window_width;
    const int h = shell.window_height;
    const int band = shell.layout.band_height;
    if (band <= 0) return;
    // Every frame starts from the black the corner masks of the frame before left current.
    sink.color(0.0f, 0.0f, 0.0f);
    for (int i = 0; i <= h / band + 1; ++i) {
        const int y = i * band;
        if (next_random_remainder(8) == 0) {
            const int quarter = w / 4 > 0 ? w / 4 : 1;
            const int split = next_random_remainder(quarter) * 4;
            if (next_random_remainder(4) == 0) pick_band_color(sink);
            sink.rect(0, y - band, split, band);
            if (next_random_remainder(128) == 0) pick_band_color(sink);
            sink.rect(split, y - band, w - split, band);
        } else {
            sink.rect(0, y - band, w, band);
        }
    }
}

void gl_color(float red, float green, float blue) { glColor3f(red, green, blue); }
void no_color(float, float, float) {}
void no_rect(int, int, int, int) {}

}  // namespace

void draw_bands() {
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    run_bands(BandSink{gl_color, draw_rect});
    glEnable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
}

void skip_bands() { run_bands(BandSink{no_color, no_rect}); }

void draw_corners() {
    const float w = static_cast<float>(shell.window_width);
    const float h = static_cast<float>(shell.window_height);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    point_untextured_arrays(corner_fan, GL_INT);
    glLoadIdentity();
    glColor3f(0.0f, 0.0f, 0.0f);
    glDrawArrays(GL_TRIANGLES, 0, corner_fan_vertices);  // top left
    glTranslatef(w, 0.0f, 0.0f);
    glRotatef(90.0f, 0.0f, 0.0f, 1.0f);
    glDrawArrays(GL_TRIANGLES, 0, corner_fan_vertices);  // top right
    glTranslatef(h, 0.0f, 0.0f);
    glRotatef(90.0f, 0.0f, 0.0f, 1.0f);
    glDrawArrays(GL_TRIANGLES, 0, corner_fan_vertices);  // bottom right
    glTranslatef(w, 0.0f, 0.0f);
    glRotatef(90.0f, 0.0f, 0.0f, 1.0f);
    glDrawArrays(GL_TRIANGLES, 0, corner_fan_vertices);  // bottom left
    glEnable(GL_TEXTURE_2D);
}
