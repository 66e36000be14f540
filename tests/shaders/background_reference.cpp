/*
 * Computes one pixel's colour for ten procedural scenes by marching a ray through a distance-like
 * function. The bg_ functions share one path: a lambda turns a point into a number, p becomes a
 * direction, time and the controls place the camera, a fixed number of steps gives the travel t,
 * and three samples near the end point give a shade that is mixed with t. In the scene lambdas min
 * joins shapes, max intersects them and a minus sign swaps inside and outside. No state is kept
 * between calls, so a result depends only on p and the controls, and it is returned unclamped.
 */
#include "background_reference.h"

#include <algorithm>
#include <cmath>

namespace background_reference {

using namespace glsl;

namespace {

constexpr float PI = 3.14159265358979323846f;

// Turns v counter-clockwise by a radians: (1, 0) with a = PI/2 gives (0, 1).
vec2 rot(vec2 v, float a) {
    return {v.x * std::cos(a) - v.y * std::sin(a), v.x * std::sin(a) + v.y * std::cos(a)};
}
// These helpers compute the turned pair in r before writing d, so the second component never sees
// an already changed first one. Callers rely on the order of their calls, because turns about
// different axes do not commute.
void rotate_yz(vec3& d, float a) { vec2 r = rot(yz(d), a); d.y = r.x; d.z = r.y; }
// The pair is taken as (z, x), so a positive angle swings +z towards +x: (0, 0, 1) with a = PI/2
// becomes (1, 0, 0). Swapping the pair would reverse the turn.
void rotate_zx(vec3& d, float a) { vec2 r = rot(zx(d), a); d.z = r.x; d.x = r.y; }
void rotate_xy(vec3& d, float a) { vec2 r = rot(xy(d), a); d.x = r.x; d.y = r.y; }

// Folds space into cells of side m and measures from the cell centre, so centres lie at m/2 plus
// multiples of m, not at the origin. With m = 2 and w = 0.45, a coordinate pair (2.3, 1.0) folds
// to (-0.7, 0) and gives 0.7 - 0.45 = 0.25. The vec2 overload ignores one axis and so describes
// endless cylinders along it.
float ball(vec3 q, float m, float w) { return length(mod(q, m) - m / 2.0f) - w; }
float ball(vec2 q, float m, float w) { return length(mod(q, m) - m / 2.0f) - w; }
// Square counterpart of ball with half-width w. The clamp makes it 0 throughout the inside, so
// unlike ball it is never negative. With m = 2 and w = 0.125, the point (1.5, 1) folds to (0.5, 0)
// and gives 0.375.
float box2(vec2 q, float m, float w) { return length(max(abs(mod(q, m) - m / 2.0f) - w, 0.0f)); }

// The centre pixel looks along +z. The factor 1.77 widens x for a picture of about 16:9, and a
// larger z constant would narrow the view.
vec3 view_direction(vec2 p) { return normalize(vec3{1.77f * p.x, p.y, 0.75f}); }

// The fixed march: N steps of k times the scene, no early exit.
template <typename Scene>
float march(const Scene& scene, vec3 o, vec3 d, int steps, float k) {
    // A negative scene value moves the point back, so t can shrink or fall below 0. With k = 0 it
    // stays 0 and the caller shades the camera position itself.
    float t = 0.0f;
    for (int i = 0; i < steps; ++i) t = t + k * scene(o + t * d);
    return t;
}

// Normalises three raw scene samples without subtracting the value at hit, so this is not a true
// gradient. The result depends on where the march stopped as well as on the offsets, and changing
// a step count or factor therefore changes the shading too.
template <typename Scene>
vec3 shade_normal(const Scene& scene, vec3 hit, vec3 e1, vec3 e2, vec3 e3) {
    return normalize(vec3{scene(hit + e1), scene(hit + e2), scene(hit + e3)});
}

// The offset vectors h.xyy, h.yxx, h.yyx and h.xyx, h.yxy, h.yyx of a pair h.
struct Offsets {
    vec3 e1, e2, e3;
};
// The second vector carries hx on two axes, so the three samples are not symmetric. The pair
// (0.25, -1.25) given to offsets_xyx yields (0.25, -1.25, 0.25), (-1.25, 0.25, -1.25) and (-1.25,
// -1.25, 0.25).
Offsets offsets_xyy(float hx, float hy) { return {{hx, hy, hy}, {hy, hx, hx}, {hy, hy, hx}}; }
Offsets offsets_xyx(float hx, float hy) { return {{hx, hy, hx}, {hy, hx, hy}, {hy, hy, hx}}; }

template <typename Scene>
vec3 normal_at(const Scene& scene, vec3 hit, const Offsets& e) {
    return shade_normal(scene, hit, e.e1, e.e2, e.e3);
}

}  // namespace

vec3 bg_structure(vec2 p, const Controls& c) {
    float speed = 0.5f * c.time;
    auto scene = [speed](vec3 q) {
        float ground = q.y + 0.75f;
        float t1 = length(abs(mod(q, 2.0f) - 1.0f)) - 1.35f + 0.05f * std::cos(4.0f * PI * q.x) +
                   0.05f * std::sin(4.0f * PI * q.z);
        // The folded coordinates minus 1 never exceed 0, so the floor of 0.5 wins on both axes and
        // the length is about 0.707. That leaves t3 depending on q.y alone, between about 0.53 and
        // 0.73.
        float t3 = length(max(xz(abs(mod(q, 2.0f) - 1.0f)) - 1.0f, 0.5f)) - 0.075f + 0.1f * std::cos(36.0f * q.y);
        // No point of a 0.5 cell is further than 0.433 from its centre, so t5 stays between -0.975
        // and about -0.54. It acts as a varying offset in the sums below, not as a separate shape.
        float t5 = length(mod(q, 0.5f) - 0.25f) - 0.975f;
        // The radius is at least 0.25 while a 0.1 cell reaches only 0.087 from its centre, so
        // bubble is negative everywhere and raises the surface of the ground it is added to.
        float bubble = ball(q, 0.1f, 0.75f + 0.25f * std::cos(PI * q.z) + 0.25f * std::cos(PI * q.x));
        float hole = length(abs(mod(xz(q), 1.0f) - 0.5f)) - 0.05f;
        // The cell size itself swings between 1.75 and 2.25 along z, so the tube centres at tube_p
        // / 2 shift with it.
        float tube_p = 2.0f - 0.25f * std::sin(0.5f * PI * q.z);
        float tube_w = 0.025f * tube_p +
                       0.05f * tube_p * std::cos(6.0f * PI * q.x) * std::sin(6.0f * PI * q.y) * std::cos(6.0f * PI * q.z) +
                       0.025f * tube_p * std::sin(0.5f * PI * q.z + 4.0f * speed);
        float tube = length(abs(mod(xy(q), tube_p) - tube_p / 2.0f)) - tube_w;
        return std::min(std::max(std::min(-t1, std::max(-hole - 0.375f * t5, ground + bubble)), t3 + t5), tube);
    };
    vec3 d = view_direction(p);
    rotate_yz(d, 0.25f * PI * std::sin(0.125f * PI * speed) - 0.25f * c.value);
    rotate_zx(d, PI * std::cos(-0.05f * PI * speed));
    rotate_xy(d, 0.125f * PI * std::cos(0.125f * PI * speed));
    vec3 o{1.5f * std::cos(0.125f * PI * speed), 4.0f - 3.0f * std::sin(0.125f * PI * speed) + 0.125f * c.value,
           -1.0f - speed};
    float t = march(scene, o, d, 64, 0.625f);
    vec3 n = normal_at(scene, o + t * d, offsets_xyy(-0.025f, 0.0125f));
    float sh = 0.25f * (n.x + n.y + n.z);
    vec3 g = vec3{sh, sh, sh} - 0.05f * t;
    return vec3{0.25f * sh + 0.05f * t, 0.375f * sh + 0.025f * t, 0.5f * sh + 0.00625f * t} + g * g;
}

vec3 bg_mountains(vec2 p, const Controls& c) {
    float speed = 0.5f * c.time;
    float time = c.time;
    auto scene = [time](vec3 q) {
        float ground = q.y + 0.75f;
        // The ripples run on the full time while the camera below uses half of it, so the two must
        // stay separate variables.
        float mountain = 4.0f + 2.0f * std::sin(0.25f * PI * q.x) + 2.0f * std::cos(0.25f * PI * q.y) +
                         2.0f * std::sin(0.25f * PI * q.z) + 0.5f * std::sin(2.0f * PI * q.x - 2.0f * time) +
                         0.5f * std::cos(2.0f * PI * q.y - 4.0f * time) + 0.5f * std::sin(2.0f * PI * q.z);
        float pike = ball(q, 4.0f, 0.5f * std::cos(0.5f * PI * q.x) + 0.5f * std::sin(0.5f * PI * q.y) +
                                       0.5f * std::cos(0.5f * PI * q.z));
        // Keeps what lies below the wavy ground and cuts away the points where mountain + pike is
        // negative.
        return std::max(ground + mountain, -mountain - pike);
    };
    vec3 d = view_direction(p);
    // Tilts the view steeply down before the sideways swing: the centre ray (0, 0, 1) becomes
    // about (0, -0.97, 0.24).
    rotate_yz(d, 1.325f);
    rotate_zx(d, 0.5f * PI * std::sin(0.125f * PI * speed) - 0.0625f * c.value);
    vec3 o{6.0f * std::sin(0.25f * PI * speed), 1.25f - 1.25f * c.value, 12.0f * std::cos(0.125f * PI * speed) - speed};
    float t = march(scene, o, d, 64, 0.25f);
    vec3 n = normal_at(scene, o + t * d, offsets_xyx(0.25f, -1.25f));
    float sh = 0.125f * (2.0f * n.x + n.y + n.z);
    vec3 g = vec3{sh, sh, sh} - 0.025f * t;
    return vec3{sh + t * (0.0375f - 0.00625f * std::sin(0.5f * PI * p.y)),
                sh + t * (0.025f - 0.0125f * std::sin(0.375f * PI * p.y)), sh + 0.0025f * t} +
           g * g;
}

vec3 bg_tunnel(vec2 p, const Controls& c) {
    float speed = 0.2975f * c.time;
    auto scene = [](vec3 q) {
        float tunnel1 = ball(xy(q), 2.0f, 0.45f);
        float tunnel2 = ball(xy(q), 2.0f, 0.425f + 0.025f * std::cos(8.0f * PI * q.y) + 0.025f * std::cos(8.0f * PI * q.z));
        float hole1 = ball(xz(q), 1.0f, 0.5f);
        float hole2 = ball(yz(q), 0.25f, 0.09375f);
        float hole3 = ball(xy(q), 0.5f, 0.125f + 0.125f * std::sin(2.0f * PI * q.z));
        float tube_p = 0.5f + 0.075f * std::sin(PI * q.z);
        float tube = ball(xy(q), tube_p, 0.025f * tube_p + 0.00125f * std::cos(128.0f * PI * q.z));
        float bubble = ball(yz(q), 0.05f, 0.025f + 0.025f * std::cos(2.0f * PI * q.z));
        // The negated tunnel1 makes the inside of the bore open space. The mix is a weighted
        // blend, 0.625 of tunnel2 and 0.375 of -bubble, so it shifts the wall gradually where min
        // or max would cut it.
        return std::max(std::min(std::min(-tunnel1, mix(tunnel2, -bubble, 0.375f)),
                                 std::max(std::min(-hole1, hole2), -hole3)),
                        -tube);
    };
    vec3 d = view_direction(p);
    rotate_zx(d, -0.25f * PI * speed);
    rotate_xy(d, -0.5f * speed);
    // The bore's axis is at x = y = 1 with radius 0.45. The sway of at most 0.325 keeps the camera
    // at least 0.125 inside that wall.
    vec3 o{1.0f - 0.325f * std::sin(0.25f * PI * speed), 1.0f, 0.5f - 2.5f * speed};
    float t = march(scene, o, d, 80, 0.875f);
    vec3 n = normal_at(scene, o + t * d, offsets_xyx(-0.0025f, 0.002f));
    float sh = 0.25f * (n.x + n.y + n.z);
    vec3 g = vec3{sh, sh, sh} + t * (0.0625f + 0.025f * c.value);
    return vec3{sh - t * (0.025f - 0.025f * c.value) + 0.05f * p.y, sh - 0.0125f * t - 0.05f * p.y,
                sh + t * (0.0125f + 0.00625f * c.value) - 0.05f * p.y} +
           g * g;
}

vec3 bg_towers(vec2 p, const Controls& c) {
    float speed = c.time;
    auto scene = [](vec3 q) {
        float mh = 1.0f + 0.25f * std::cos(0.5f * PI * q.x + 0.0625f * PI * q.z) +
                   0.125f * std::sin(0.5f * PI * q.z - PI * q.x) + 0.0375f * std::cos(4.0f * PI * q.x) +
                   0.025f * std::sin(2.0f * PI * q.z);
        // A slab one unit thick centred on y = -mh. With mh between 0.5625 and 1.4375 its top
        // stays below y = 0, under the camera at y = 2.
        float mountain = std::fabs(q.y + mh) - 0.5f;
        // Subtracting 0.3 * (q.x, q.y) after the fold shifts the square cross-section with
        // position, so the towers lean instead of standing upright.
        float tower = length(max(abs(mod(xz(q), 4.0f) - 2.0f - 0.3f * vec2{q.x, q.y}) - 0.25f, 0.0f));
        float cube = length(max(abs(mod(q, 1.0f) - 0.5f) - 0.75f * std::sin(0.25f * PI * q.y), 0.0f));
        float v = std::min(mountain, mix(tower, -cube, 0.375f - 0.125f * q.y));
        // Equals v * 0.625 * (1 + cos(PI * x / 16)): the factor is 1.25 at x = 0 and falls to 0 at
        // x = 16 or -16, where rays nearly stop advancing.
        return v * (0.625f + 0.625f * std::sin(0.0625f * PI * q.x + 0.5f * PI));
    };
    vec3 d = view_direction(p);
    vec3 o{0.0f, 2.0f, speed};
    // The controls shorten the steps as well as darkening the result. Values 0.3 and 0.2 give k =
    // 0.3125 here and a fade of 0.7 * 0.8 = 0.56 below; when they add up to 1, the ray does not
    // move.
    float k = 0.625f - 0.625f * c.value - 0.625f * c.value2;
    float t = march(scene, o, d, 64, k);
    vec3 n = normal_at(scene, o + t * d, offsets_xyy(-0.0025f, 0.0025f));
    float sh = 0.125f * (n.x + n.y + n.z);
    return vec3{sh + 0.00125f * t + 0.025f * p.y, sh + 0.000375f * t - 0.05f * p.y, sh - 0.00025f * t + 0.025f * p.y} *
           (1.0f - c.value) * (1.0f - c.value2);
}

vec3 bg_tube(vec2 p, const Controls& c) {
    float speed = 0.2975f * c.time;
    auto scene = [](vec3 q) {
        float m = 4.0f + 2.0f * std::cos(0.5f * PI * q.z);
        float v = 0.05f * std::cos(4.0f * PI * q.y) + 0.025f * std::cos(8.0f * PI * q.z);
        float tunnel1 = ball(xy(q), 2.0f, 0.21f * m + v);
        // Slightly narrower than tunnel1, so the min below is positive only in a thin shell
        // between the two radii.
        float tunnel2 = ball(xy(q), 2.0f, 0.20f * m + v + 0.0025f * std::sin(32.0f * PI * q.x));
        float hole = ball(yz(q), 0.875f, 0.30625f);
        return std::min(std::min(std::min(-tunnel1, tunnel2), 1.0f), hole);
    };
    vec3 d = view_direction(p);
    rotate_xy(d, -PI - 0.5f * speed);
    vec3 o{1.0f, 1.0f, 1.0f - 5.0f * speed};
    // The camera sits on the tunnel axis, where tunnel2 is about -0.42 or lower, so the first step
    // goes backwards and t turns negative. Clamping t at 0 would change the picture and the t
    // terms of the colour.
    float t = march(scene, o, d, 96, 0.625f);
    vec3 n = normal_at(scene, o + t * d, offsets_xyx(-0.0012f, 0.001f));
    float sh = 0.325f * (n.x + n.y + n.z) + 0.0375f * t;
    return vec3{sh - 0.0125f * t - 0.0625f * p.x * t, sh - 0.025f * t - 0.0125f * p.x * t,
                sh + 0.025f * t + 0.0625f * p.x * t} +
           vec3{sh * sh, sh * sh, sh * sh};
}

vec3 bg_grid(vec2 p, const Controls& c) {
    float speed = c.time;
    auto scene1 = [](vec3 q) {
        float cube_x = box2(yz(q), 2.0f, 0.125f), cube_y = box2(xz(q), 2.0f, 0.125f), cube_z = box2(xy(q), 2.0f, 0.125f);
        float pipe_x = box2(yz(q), 0.25f, 0.08125f), pipe_y = box2(xz(q), 0.25f, 0.08125f),
              pipe_z = box2(xy(q), 0.25f, 0.08125f);
        float pipes = pipe_x + pipe_y + pipe_z;
        float cut = ball(q, 2.0f, 0.825f), ball1 = ball(q, 2.0f, 0.35f), ball2 = ball(q, 2.0f, 0.2f);
        float tube_x = box2(yz(q), 2.0f, 0.025f), tube_y = box2(xz(q), 2.0f, 0.025f), tube_z = box2(xy(q), 2.0f, 0.025f);
        // The lattice is kept only inside radius 0.825 of each cell centre and hollowed out to
        // 0.35. The 0.2 ball is joined afterwards, so it floats in that hollow instead of being
        // cut away.
        return std::min(std::min(std::max(std::max(std::min(std::min(cube_x - pipes, cube_y - pipes), cube_z - pipes), cut),
                                          -ball1),
                                 ball2),
                        std::min(std::min(tube_x, tube_y), tube_z));
    };
    auto scene2 = [](vec3 q) {
        float laser_x = box2(yz(q), 2.0f, 0.0125f), laser_y = box2(xz(q), 2.0f, 0.0125f),
              laser_z = box2(xy(q), 2.0f, 0.0125f);
        float light = ball(q, 2.0f, 0.05f), glow = ball(q, 2.0f, 0.2f);
        return std::max(std::min(std::min(std::min(laser_x, laser_y), laser_z), glow), light);
    };
    vec3 d = view_direction(p);
    rotate_yz(d, 0.5f * PI * std::sin(0.125f * speed));
    rotate_zx(d, 0.5f * PI * std::sin(0.125f * speed));
    rotate_xy(d, 0.25f * speed);
    vec3 o{0.0f, 1.0f + 1.5f * std::cos(0.0625f * PI * speed), speed - 0.125f * c.value};
    float t = 0.0f;
    // Has its own loop because the step is a capped product of two scenes. The product nears 0 at
    // the surface of either, so rays slow down at both; the cap limits a step to 0.1875 and the
    // whole march to t = 12.
    for (int i = 0; i < 64; ++i) {
        vec3 x = o + t * d;
        float s = std::min(scene1(x) * scene2(x), 0.25f);
        t = t + 0.75f * s;
    }
    // Only scene1 is sampled for shading; scene2 affects the colour through t alone.
    vec3 n = normal_at(scene1, o + t * d, offsets_xyy(0.0025f, -0.0025f));
    float sh = (n.x + n.y + n.z) * (0.25f - 0.025f * c.value) + (0.2f - 0.15f * t);
    return {sh + 0.025f * t - 0.0125f * c.value, sh + 0.025f * t, sh + 0.0625f - 0.0125f * t + 0.0125f * c.value};
}

vec3 bg_sponge(vec2 p, const Controls& c) {
    float speed = 0.25f * c.time;
    auto scene = [](vec3 q) {
        float big = ball(q, 0.25f, 0.25f);
        float hole = ball(q, 0.25f, 0.141875f);
        float pipe_x = box2(yz(q), 0.0625f, 0.0171875f), pipe_y = box2(xz(q), 0.0625f, 0.0171875f),
              pipe_z = box2(xy(q), 0.0625f, 0.0171875f);
        // The box2 terms are never negative, so neither is this maximum, and t can only grow or
        // stand still in this scene.
        return std::max(std::max(big, -hole), std::max(pipe_x, std::max(pipe_y, pipe_z)));
    };
    vec3 d = view_direction(p);
    rotate_yz(d, PI * std::sin(0.25f * speed));
    rotate_zx(d, PI * std::cos(0.25f * speed));
    rotate_xy(d, -0.5f * speed);
    vec3 o{0.125f - 0.25f * std::cos(0.25f * PI * speed), 0.125f + 0.25f * std::sin(0.25f * PI * speed), 0.125f * speed};
    float t = march(scene, o, d, 96, 1.0f);
    vec3 n = normal_at(scene, o + t * d, offsets_xyy(-0.00025f, 0.00025f));
    float sh = 0.2f * (n.x + n.y + n.z);
    // Any type other than 0 selects the second palette, which has no p.x term and so no
    // left-to-right tint.
    vec3 col = c.type == 0
        ? vec3{0.375f * sh * t + 0.125f * p.x, 0.125f * sh * t + 0.1f * t, 0.125f * sh * t + 0.125f * t + 0.0625f * p.x}
        : vec3{0.025f * sh + 0.2f * t, 0.125f * sh * t + 0.125f * t, 0.125f * sh * t + 0.0625f * t};
    // The sum can pass 1 well before col does: a component of 0.45 gives 0.5 + 0.45 + 0.2025 =
    // 1.1525.
    return smoothstep(0.1f, 0.8f, col) + col + col * col;
}

vec3 bg_cells(vec2 p, const Controls& c) {
    float speed = 0.25f * c.time;
    float value = c.value;
    auto scene = [value](vec3 q) {
        float big = ball(q, 1.0f, 0.55f + 0.31f * value);
        float hole = ball(q, 1.0f, 0.56f + 0.32f * value);
        float tube_x = ball(yz(q), 0.25f, 0.09375f), tube_y = ball(zx(q), 0.25f, 0.09375f),
              tube_z = ball(xy(q), 0.25f, 0.09375f);
        float cripple = ball(q, 0.25f, 0.15625f - 0.03125f * value);
        // For value above -1 the hole radius is the larger one, so -big decides the inner min: at
        // value 0 the radii are 0.55 and 0.56. Both exceed half a cell, so neighbouring hollows
        // open into each other.
        return std::max(std::max(std::min(-big, -hole), -std::min(tube_x, std::min(tube_y, tube_z))), cripple);
    };
    vec3 d = view_direction(p);
    rotate_yz(d, PI * std::cos(0.125f * speed));
    rotate_zx(d, PI * std::sin(0.125f * speed));
    rotate_xy(d, 0.25f * speed);
    // x = y = 0.5 runs through the centres of the unit cells, so the camera travels along the line
    // of openings.
    vec3 o{0.5f, 0.5f, speed};
    float t = march(scene, o, d, 96, 1.0f);
    vec3 n = normal_at(scene, o + t * d, offsets_xyy(-0.25f, 0.125f));
    float sh = (n.x + n.y + n.z) * (0.2f - 0.1f * value);
    vec3 col{0.325f * sh * t + 0.0625f * t, 0.375f * sh * t, 0.5f * sh * t - 0.0625f * t};
    return col + col * col * col;
}

vec3 bg_dots(vec2 p, const Controls& c) {
    float speed = 0.25f * c.time;
    float value = c.value;
    auto scene = [value](vec3 q) {
        float dot = ball(q, 0.1f, 0.05f);
        float big = ball(q, 1.0f, 0.55f + 0.27f * value);
        float hole = ball(q, 1.0f, 0.56f + 0.28f * value);
        float hole2 = ball(q, 0.1f, 0.0125f);
        return std::max(std::max(dot, -mix(hole, hole2, 0.5f)), big);
    };
    vec3 d = view_direction(p);
    rotate_yz(d, PI * std::cos(0.125f * speed));
    rotate_zx(d, PI * std::sin(0.125f * speed));
    rotate_xy(d, 0.25f * speed);
    vec3 o{0.5f, 0.5f, speed};
    // At value 1 the factor is 0, so t stays 0 and of the colour terms below only 0.25 * sh in red
    // remains.
    float t = march(scene, o, d, 96, 1.0f - value);
    vec3 n = normal_at(scene, o + t * d, offsets_xyy(-0.5f, 0.25f));
    float sh = 0.2f * (n.x + n.y + n.z);
    vec3 col{0.25f * sh + 0.0625f * t, 0.375f * sh * t, 0.1f * sh * t + 0.1f * t};
    return col + col * col * col;
}

vec3 bg_pores(vec2 p, const Controls& c) {
    float speed = 0.5f * c.time;
    float value = c.value;
    auto scene = [value](vec3 q) {
        float dot = ball(q, 0.125f, 0.078125f);
        float big = ball(q, 1.0f, 0.6625f - 0.075f * (1.0f - value));
        float hole = ball(q, 1.0f, 0.625f + 0.0125f * value);
        float hole2 = ball(q, 0.125f, 0.046875f);
        return std::max(std::max(dot, -mix(hole, hole2, 0.5f)), big);
    };
    vec3 d = view_direction(p);
    rotate_xy(d, 0.25f * speed);
    // The value scales the whole distance covered, not just the current rate, so changing it moves
    // the camera at once. At speed 6.25, z is 3.125 for value 0 and 0.78125 for value 1.
    vec3 o{0.0f, 0.0f, speed * (0.125f + 0.375f * (1.0f - value))};
    float t = march(scene, o, d, 96, 1.0f);
    vec3 n = normal_at(scene, o + t * d, offsets_xyy(-0.0025f, 0.0025f));
    // The shade already contains t, so the sh * t terms below grow with its square.
    float sh = 0.125f * (n.x + n.y + n.z) * t;
    // Added to red and taken from blue, so the band shifts the hue while the sum of the channels
    // stays the same.
    float band = 0.025f * std::cos(0.625f * PI * p.y + c.time);
    return {0.5f * sh * t + band, 0.25f * sh * t - 0.0125f * t, 0.625f * sh - 0.025f * t - band};
}

}  // namespace background_reference
