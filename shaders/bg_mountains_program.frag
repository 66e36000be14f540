#version 110
// Undulating ground and mountains with spherical pits.
uniform vec2 resolution;
uniform float time;
uniform float value;

const float PI = 3.14159265358979323846;

// cos and sin of the waves' phases 2 time (x) and 4 time (y): the same for every step.
vec2 wave_cos;
vec2 wave_sin;

vec2 rot(vec2 v, float a)
{
    return vec2(v.x * cos(a) - v.y * sin(a), v.x * sin(a) + v.y * cos(a));
}

float ball(vec3 q, float m, float w)
{
    return length(mod(q, m) - m / 2.0) - w;
}

// 2 PI x, 2 PI y and 2 PI z are eight times the quarter-PI angles, and half-PI twice them: every
// wave comes from the sine and cosine of PI q / 4 through the double-angle identities.
float scene(vec3 q)
{
    vec3 s1 = sin(0.25 * PI * q);
    vec3 c1 = cos(0.25 * PI * q);
    vec3 s2 = 2.0 * s1 * c1;
    vec3 c2 = 1.0 - 2.0 * s1 * s1;
    vec3 s4 = 2.0 * s2 * c2;
    vec3 c4 = 1.0 - 2.0 * s2 * s2;
    vec3 s8 = 2.0 * s4 * c4;
    vec3 c8 = 1.0 - 2.0 * s4 * s4;
    float ground = q.y + 0.75;
    float mountain = 4.0 + 2.0 * s1.x + 2.0 * c1.y + 2.0 * s1.z
        + 0.5 * (s8.x * wave_cos.x - c8.x * wave_sin.x) + 0.5 * (c8.y * wave_cos.y + s8.y * wave_sin.y) + 0.5 * s8.z;
    float pike = length(mod(q, 4.0) - 2.0) - (0.5 * c2.x + 0.5 * s2.y + 0.5 * c2.z);
    return max(ground + mountain, -mountain - pike);
}

void main()
{
    vec2 position = gl_TexCoord[0].xy / resolution;
    vec2 p = -1.0 + 2.0 * position;
    float speed = 0.5 * time;
    wave_cos = cos(vec2(2.0, 4.0) * time);
    wave_sin = sin(vec2(2.0, 4.0) * time);

    vec3 d = normalize(vec3(1.77 * p.x, p.y, 0.75));
    d.yz = rot(d.yz, 1.325);
    d.zx = rot(d.zx, 0.5 * PI * sin(0.125 * PI * speed) - 0.0625 * value);
    vec3 o = vec3(6.0 * sin(0.25 * PI * speed), 1.25 - 1.25 * value, 12.0 * cos(0.125 * PI * speed) - speed);

    // 64 steps, no hit test: the final t is used whether or not a surface was reached. A step
    // that brings back one of the last four values starts a cycle the remaining steps only go
    // round, so the march stops there with the value its last step would end on.
    float t = 0.0;
    float t1 = -1.0e30;
    float t2 = -2.0e30;
    float t3 = -3.0e30;
    float next = 0.0;
    float steps = 64.0;
    for (int i = 0; i < 64; i++) {
        next = t + 0.25 * scene(o + t * d);
        if (next == t || next == t1 || next == t2 || next == t3) {
            steps = float(i);
            break;
        }
        t3 = t2;
        t2 = t1;
        t1 = t;
        t = next;
    }
    if (steps < 64.0) {
        float period = next == t ? 1.0 : next == t1 ? 2.0 : next == t2 ? 3.0 : 4.0;
        float back = period - 1.0 - mod(63.0 - steps, period);
        t = back == 0.0 ? t : back == 1.0 ? t1 : back == 2.0 ? t2 : t3;
    }
    vec3 hit = o + t * d;
    vec2 h = vec2(0.25, -1.25);
    vec3 n = normalize(vec3(scene(hit + h.xyx), scene(hit + h.yxy), scene(hit + h.yyx)));

    float sh = 0.125 * (2.0 * n.x + n.y + n.z);
    vec3 g = vec3(sh) - 0.025 * t;
    vec3 colour = vec3(sh + t * (0.0375 - 0.00625 * sin(0.5 * PI * p.y)),
                       sh + t * (0.025 - 0.0125 * sin(0.375 * PI * p.y)),
                       sh + 0.0025 * t) + g * g;
    gl_FragColor = vec4(colour, 1.0);
}
