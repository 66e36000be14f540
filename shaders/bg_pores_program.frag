#version 110
// Coarser dotted spheres; the flight slows and the spheres grow as "value" rises.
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

float scene(vec3 q)
{
    float dot = ball(q, 0.125, 0.078125);
    float big = ball(q, 1.0, 0.6625 - 0.075 * (1.0 - value));
    float hole = ball(q, 1.0, 0.625 + 0.0125 * value);
    float hole2 = ball(q, 0.125, 0.046875);
    return max(max(dot, -mix(hole, hole2, 0.5)), big);
}

void main()
{
    vec2 position = gl_TexCoord[0].xy / resolution;
    vec2 p = -1.0 + 2.0 * position;
    float speed = 0.5 * time;

    vec3 d = normalize(vec3(1.77 * p.x, p.y, 0.75));
    d.xy = rot(d.xy, 0.25 * speed);
    vec3 o = vec3(0.0, 0.0, speed * (0.125 + 0.375 * (1.0 - value)));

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
    vec2 h = vec2(-0.0025, 0.0025);
    vec3 n = normalize(vec3(scene(hit + h.xyy), scene(hit + h.yxx), scene(hit + h.yyx)));

    float sh = 0.125 * (n.x + n.y + n.z) * t;
    float band = 0.025 * cos(0.625 * PI * p.y + time);
    vec3 colour = vec3(0.5 * sh * t + band, 0.25 * sh * t - 0.0125 * t, 0.625 * sh - 0.025 * t - band);
    gl_FragColor = vec4(colour, 1.0);
}
