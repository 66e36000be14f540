#version 110
// Sphere lattice cut by a fine pipe grid, in two palettes (type 0, any other type).
uniform vec2 resolution;
uniform float time;
uniform int type;
uniform float value;
uniform float sync;

const float PI = 3.14159265358979323846;

vec2 rot(vec2 v, float a)
{
    return vec2(v.x * cos(a) - v.y * sin(a), v.x * sin(a) + v.y * cos(a));
}

float scene(vec3 q)
{
    float cell = length(mod(q, 0.25) - 0.125);
    float big = cell - 0.25;
    float hole = cell - 0.141875;
    // The three pipe grids share one cell offset, and the largest of their lengths is the root of
    // the largest squared length: one square root for the three.
    vec3 a = max(abs(mod(q, 0.0625) - 0.03125) - 0.0171875, 0.0);
    float pipes = sqrt(max(dot(a.yz, a.yz), max(dot(a.xz, a.xz), dot(a.xy, a.xy))));
    return max(max(big, -hole), pipes);
}

void main()
{
    vec2 position = gl_TexCoord[0].xy / resolution;
    vec2 p = -1.0 + 2.0 * position;
    float speed = 0.25 * time;

    vec3 d = normalize(vec3(1.77 * p.x, p.y, 0.75));
    d.yz = rot(d.yz, PI * sin(0.25 * speed));
    d.zx = rot(d.zx, PI * cos(0.25 * speed));
    d.xy = rot(d.xy, -0.5 * speed);
    vec3 o = vec3(0.125 - 0.25 * cos(0.25 * PI * speed), 0.125 + 0.25 * sin(0.25 * PI * speed), 0.125 * speed);

    // 96 steps, no hit test: the final t is used whether or not a surface was reached. A step
    // that brings back one of the last four values starts a cycle the remaining steps only go
    // round, so the march stops there with the value its last step would end on.
    float t = 0.0;
    float t1 = -1.0e30;
    float t2 = -2.0e30;
    float t3 = -3.0e30;
    float next = 0.0;
    float steps = 96.0;
    for (int i = 0; i < 96; i++) {
        next = t + scene(o + t * d);
        if (next == t || next == t1 || next == t2 || next == t3) {
            steps = float(i);
            break;
        }
        t3 = t2;
        t2 = t1;
        t1 = t;
        t = next;
    }
    if (steps < 96.0) {
        float period = next == t ? 1.0 : next == t1 ? 2.0 : next == t2 ? 3.0 : 4.0;
        float back = period - 1.0 - mod(95.0 - steps, period);
        t = back == 0.0 ? t : back == 1.0 ? t1 : back == 2.0 ? t2 : t3;
    }
    vec3 hit = o + t * d;
    vec2 h = vec2(-0.00025, 0.00025);
    vec3 n = normalize(vec3(scene(hit + h.xyy), scene(hit + h.yxx), scene(hit + h.yyx)));

    float sh = 0.2 * (n.x + n.y + n.z);
    vec3 col;
    if (type == 0) {
        col = vec3(0.375 * sh * t + 0.125 * p.x, 0.125 * sh * t + 0.1 * t, 0.125 * sh * t + 0.125 * t + 0.0625 * p.x);
    } else {
        col = vec3(0.025 * sh + 0.2 * t, 0.125 * sh * t + 0.125 * t, 0.125 * sh * t + 0.0625 * t);
    }
    gl_FragColor = vec4(smoothstep(0.1, 0.8, col) + col + col * col, 1.0);
}
