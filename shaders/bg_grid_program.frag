#version 110
// Frames of square bars with pipes, balls and thin lasers.
uniform vec2 resolution;
uniform float time;
uniform float value;

const float PI = 3.14159265358979323846;

vec2 rot(vec2 v, float a)
{
    return vec2(v.x * cos(a) - v.y * sin(a), v.x * sin(a) + v.y * cos(a));
}

// Squared lengths of the three axis pipes of one lattice (the pairs yz, xz, xy of the clipped cell
// offset a): pipes x, y and z of box2 on those pairs.
vec3 pipe_squares(vec3 a)
{
    return vec3(dot(a.yz, a.yz), dot(a.xz, a.xz), dot(a.xy, a.xy));
}

// The smallest of the three pipe lengths: the root of the smallest squared length.
float nearest_pipe(vec3 squares)
{
    return sqrt(min(min(squares.x, squares.y), squares.z));
}

// The bars, pipes and balls. min(cube_x - P, cube_y - P, cube_z - P) is min(cube_x, cube_y,
// cube_z) - P: subtracting P keeps the order.
float scene1(vec3 q)
{
    vec3 lattice = abs(mod(q, 2.0) - 1.0);
    float cube = nearest_pipe(pipe_squares(max(lattice - 0.125, 0.0)));
    vec3 pipe_sq = pipe_squares(max(abs(mod(q, 0.25) - 0.125) - 0.08125, 0.0));
    float pipes = sqrt(pipe_sq.x) + sqrt(pipe_sq.y) + sqrt(pipe_sq.z);  // P, the three pipe grids together
    float cell = length(mod(q, 2.0) - 1.0);
    float cut = cell - 0.825;
    float ball1 = cell - 0.35;
    float ball2 = cell - 0.2;
    float tube = nearest_pipe(pipe_squares(max(lattice - 0.025, 0.0)));
    return min(min(max(max(cube - pipes, cut), -ball1), ball2), tube);
}

// The thin lasers and the glow around the lattice points.
float scene2(vec3 q)
{
    float laser = nearest_pipe(pipe_squares(max(abs(mod(q, 2.0) - 1.0) - 0.0125, 0.0)));
    float cell = length(mod(q, 2.0) - 1.0);
    float light = cell - 0.05;
    float glow = cell - 0.2;
    return max(min(laser, glow), light);
}

// One step of the march from x, never longer than 0.25.
float step_length(vec3 x)
{
    return min(scene1(x) * scene2(x), 0.25);
}

// The view direction through the point p of the target.
vec3 view(vec2 p, float speed)
{
    vec3 d = normalize(vec3(1.77 * p.x, p.y, 0.75));
    d.yz = rot(d.yz, 0.5 * PI * sin(0.125 * speed));
    d.zx = rot(d.zx, 0.5 * PI * sin(0.125 * speed));
    d.xy = rot(d.xy, 0.25 * speed);
    return d;
}

// The colour of the point p of the target, whose ray from o along d ended at t.
vec3 shade(vec2 p, vec3 o, vec3 d, float t)
{
    vec3 hit = o + t * d;
    vec2 h = vec2(0.0025, -0.0025);
    vec3 n = normalize(vec3(scene1(hit + h.xyy), scene1(hit + h.yxx), scene1(hit + h.yyx)));

    float sh = (n.x + n.y + n.z) * (0.25 - 0.025 * value) + (0.2 - 0.15 * t);
    vec3 colour = vec3(sh + 0.025 * t - 0.0125 * value, sh + 0.025 * t, sh + 0.0625 - 0.0125 * t + 0.0125 * value);
    return colour;
}

void main()
{
    vec2 position = gl_TexCoord[0].xy / resolution;
    vec2 p = -1.0 + 2.0 * position;
    float speed = time;

    vec3 o = vec3(0.0, 1.0 + 1.5 * cos(0.0625 * PI * speed), speed - 0.125 * value);

    // This fragment's ray and the one half the target's width to its right (p.x + 1) are marched
    // side by side, so that the two chains of dependent steps overlap; the second lands in the
    // second colour output, which the pass chain moves to the right half of the target.
    vec2 pb = p + vec2(1.0, 0.0);
    vec3 da = view(p, speed);
    vec3 db = view(pb, speed);
    // Fixed step count, no early exit; a step never exceeds 0.75 x 0.25.
    float ta = 0.0;
    float tb = 0.0;
    // Four steps per pass of the loop: the loop's own work for each pixel (its counter and mask)
    // is paid once for all 4.
    for (int i = 0; i < 16; i++) {
        ta = ta + 0.75 * step_length(o + ta * da);
        tb = tb + 0.75 * step_length(o + tb * db);
        ta = ta + 0.75 * step_length(o + ta * da);
        tb = tb + 0.75 * step_length(o + tb * db);
        ta = ta + 0.75 * step_length(o + ta * da);
        tb = tb + 0.75 * step_length(o + tb * db);
        ta = ta + 0.75 * step_length(o + ta * da);
        tb = tb + 0.75 * step_length(o + tb * db);
    }
    gl_FragData[0] = vec4(shade(p, o, da, ta), 1.0);
    gl_FragData[1] = vec4(shade(pb, o, db, tb), 1.0);
}
