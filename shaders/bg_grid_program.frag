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

float ball(vec3 q, float m, float w)
{
    return length(mod(q, m) - m / 2.0) - w;
}

float box2(vec2 q, float m, float w)
{
    return length(max(abs(mod(q, m) - m / 2.0) - w, 0.0));
}

// The bars, pipes and balls.
float scene1(vec3 q)
{
    float cube_x = box2(q.yz, 2.0, 0.125);
    float cube_y = box2(q.xz, 2.0, 0.125);
    float cube_z = box2(q.xy, 2.0, 0.125);
    float pipe_x = box2(q.yz, 0.25, 0.08125);
    float pipe_y = box2(q.xz, 0.25, 0.08125);
    float pipe_z = box2(q.xy, 0.25, 0.08125);
    float pipes = pipe_x + pipe_y + pipe_z;  // P, the three pipe grids together
    float cut = ball(q, 2.0, 0.825);
    float ball1 = ball(q, 2.0, 0.35);
    float ball2 = ball(q, 2.0, 0.2);
    float tube_x = box2(q.yz, 2.0, 0.025);
    float tube_y = box2(q.xz, 2.0, 0.025);
    float tube_z = box2(q.xy, 2.0, 0.025);
    return min(min(max(max(min(min(cube_x - pipes, cube_y - pipes), cube_z - pipes), cut), -ball1), ball2),
               min(min(tube_x, tube_y), tube_z));
}

// The thin lasers and the glow around the lattice points.
float scene2(vec3 q)
{
    float laser_x = box2(q.yz, 2.0, 0.0125);
    float laser_y = box2(q.xz, 2.0, 0.0125);
    float laser_z = box2(q.xy, 2.0, 0.0125);
    float light = ball(q, 2.0, 0.05);
    float glow = ball(q, 2.0, 0.2);
    return max(min(min(min(laser_x, laser_y), laser_z), glow), light);
}

void main()
{
    vec2 position = gl_TexCoord[0].xy / resolution;
    vec2 p = -1.0 + 2.0 * position;
    float speed = time;

    vec3 d = normalize(vec3(1.77 * p.x, p.y, 0.75));
    d.yz = rot(d.yz, 0.5 * PI * sin(0.125 * speed));
    d.zx = rot(d.zx, 0.5 * PI * sin(0.125 * speed));
    d.xy = rot(d.xy, 0.25 * speed);
    vec3 o = vec3(0.0, 1.0 + 1.5 * cos(0.0625 * PI * speed), speed - 0.125 * value);

    // Fixed step count, no early exit; a step never exceeds 0.75 x 0.25.
    float t = 0.0;
    for (int i = 0; i < 64; i++) {
        vec3 x = o + t * d;
        float s = min(scene1(x) * scene2(x), 0.25);
        t = t + 0.75 * s;
    }
    vec3 hit = o + t * d;
    vec2 h = vec2(0.0025, -0.0025);
    vec3 n = normalize(vec3(scene1(hit + h.xyy), scene1(hit + h.yxx), scene1(hit + h.yyx)));

    float sh = (n.x + n.y + n.z) * (0.25 - 0.025 * value) + (0.2 - 0.15 * t);
    vec3 colour = vec3(sh + 0.025 * t - 0.0125 * value, sh + 0.025 * t, sh + 0.0625 - 0.0125 * t + 0.0125 * value);
    gl_FragColor = vec4(colour, 1.0);
}
