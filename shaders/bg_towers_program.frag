#version 110
// Hills and slanted towers with a cube lattice; value1 and value2 are fades to black.
uniform vec2 resolution;
uniform float time;
uniform float value1;
uniform float value2;

const float PI = 3.14159265358979323846;

float scene(vec3 q)
{
    float mh = 1.0 + 0.25 * cos(0.5 * PI * q.x + 0.0625 * PI * q.z) + 0.125 * sin(0.5 * PI * q.z - PI * q.x)
        + 0.0375 * cos(4.0 * PI * q.x) + 0.025 * sin(2.0 * PI * q.z);
    float mountain = abs(q.y + mh) - 0.5;
    // The x, z cell coordinate is skewed by 0.3 times q.x and q.y.
    float tower = length(max(abs(mod(q.xz, 4.0) - 2.0 - 0.3 * vec2(q.x, q.y)) - 0.25, 0.0));
    float cube = length(max(abs(mod(q, 1.0) - 0.5) - 0.75 * sin(0.25 * PI * q.y), 0.0));
    float v = min(mountain, mix(tower, -cube, 0.375 - 0.125 * q.y));
    return v * (0.625 + 0.625 * sin(0.0625 * PI * q.x + 0.5 * PI));
}

void main()
{
    vec2 position = gl_TexCoord[0].xy / resolution;
    vec2 p = -1.0 + 2.0 * position;
    float speed = time;

    vec3 d = normalize(vec3(1.77 * p.x, p.y, 0.75));
    vec3 o = vec3(0.0, 2.0, speed);

    // The march shrinks to nothing as either control reaches 1.
    float k = 0.625 - 0.625 * value1 - 0.625 * value2;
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
        next = t + k * scene(o + t * d);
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
    vec2 h = vec2(-0.0025, 0.0025);
    vec3 n = normalize(vec3(scene(hit + h.xyy), scene(hit + h.yxx), scene(hit + h.yyx)));

    float sh = 0.125 * (n.x + n.y + n.z);
    vec3 colour = vec3(sh + 0.00125 * t + 0.025 * p.y, sh + 0.000375 * t - 0.05 * p.y, sh - 0.00025 * t + 0.025 * p.y)
        * (1.0 - value1) * (1.0 - value2);
    gl_FragColor = vec4(colour, 1.0);
}
