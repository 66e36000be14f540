#version 110
// Pillared structure with bubbles, holes and tubes.
uniform vec2 resolution;
uniform float time;
uniform float value;

const float PI = 3.14159265358979323846;

float speed;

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
    float ground = q.y + 0.75;
    float t1 = length(abs(mod(q, 2.0) - 1.0)) - 1.35 + 0.05 * cos(4.0 * PI * q.x) + 0.05 * sin(4.0 * PI * q.z);
    float t3 = length(max(abs(mod(q, 2.0) - 1.0).xz - 1.0, 0.5)) - 0.075 + 0.1 * cos(36.0 * q.y);
    float t5 = length(mod(q, 0.5) - 0.25) - 0.975;
    float bubble = ball(q, 0.1, 0.75 + 0.25 * cos(PI * q.z) + 0.25 * cos(PI * q.x));
    float hole = length(abs(mod(q.xz, 1.0) - 0.5)) - 0.05;
    float tube_p = 2.0 - 0.25 * sin(0.5 * PI * q.z);
    float tube_w = 0.025 * tube_p + 0.05 * tube_p * cos(6.0 * PI * q.x) * sin(6.0 * PI * q.y) * cos(6.0 * PI * q.z)
        + 0.025 * tube_p * sin(0.5 * PI * q.z + 4.0 * speed);
    float tube = length(abs(mod(q.xy, tube_p) - tube_p / 2.0)) - tube_w;
    return min(max(min(-t1, max(-hole - 0.375 * t5, ground + bubble)), t3 + t5), tube);
}

void main()
{
    vec2 position = gl_TexCoord[0].xy / resolution;
    vec2 p = -1.0 + 2.0 * position;
    speed = 0.5 * time;

    vec3 d = normalize(vec3(1.77 * p.x, p.y, 0.75));
    d.yz = rot(d.yz, 0.25 * PI * sin(0.125 * PI * speed) - 0.25 * value);
    d.zx = rot(d.zx, PI * cos(-0.05 * PI * speed));
    d.xy = rot(d.xy, 0.125 * PI * cos(0.125 * PI * speed));
    vec3 o = vec3(1.5 * cos(0.125 * PI * speed), 4.0 - 3.0 * sin(0.125 * PI * speed) + 0.125 * value, -1.0 - speed);

    // Fixed step count, no early exit: the final t is used whether or not a surface was reached.
    float t = 0.0;
    for (int i = 0; i < 64; i++) {
        t = t + 0.625 * scene(o + t * d);
    }
    vec3 hit = o + t * d;
    vec2 h = vec2(-0.025, 0.0125);
    vec3 n = normalize(vec3(scene(hit + h.xyy), scene(hit + h.yxx), scene(hit + h.yyx)));

    float sh = 0.25 * (n.x + n.y + n.z);
    vec3 g = vec3(sh) - 0.05 * t;
    vec3 colour = vec3(0.25 * sh + 0.05 * t, 0.375 * sh + 0.025 * t, 0.5 * sh + 0.00625 * t) + g * g;
    gl_FragColor = vec4(colour, 1.0);
}
