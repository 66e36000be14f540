#version 110
// Undulating ground and mountains with spherical pits.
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
    float ground = q.y + 0.75;
    float mountain = 4.0 + 2.0 * sin(0.25 * PI * q.x) + 2.0 * cos(0.25 * PI * q.y) + 2.0 * sin(0.25 * PI * q.z)
        + 0.5 * sin(2.0 * PI * q.x - 2.0 * time) + 0.5 * cos(2.0 * PI * q.y - 4.0 * time) + 0.5 * sin(2.0 * PI * q.z);
    float pike = ball(q, 4.0, 0.5 * cos(0.5 * PI * q.x) + 0.5 * sin(0.5 * PI * q.y) + 0.5 * cos(0.5 * PI * q.z));
    return max(ground + mountain, -mountain - pike);
}

void main()
{
    vec2 position = gl_TexCoord[0].xy / resolution;
    vec2 p = -1.0 + 2.0 * position;
    float speed = 0.5 * time;

    vec3 d = normalize(vec3(1.77 * p.x, p.y, 0.75));
    d.yz = rot(d.yz, 1.325);
    d.zx = rot(d.zx, 0.5 * PI * sin(0.125 * PI * speed) - 0.0625 * value);
    vec3 o = vec3(6.0 * sin(0.25 * PI * speed), 1.25 - 1.25 * value, 12.0 * cos(0.125 * PI * speed) - speed);

    // Fixed step count, no early exit: the final t is used whether or not a surface was reached.
    float t = 0.0;
    for (int i = 0; i < 64; i++) {
        t = t + 0.25 * scene(o + t * d);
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
