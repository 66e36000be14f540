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

// The view direction through the point p of the target.
vec3 view(vec2 p, float speed)
{
    vec3 d = normalize(vec3(1.77 * p.x, p.y, 0.75));
    d.yz = rot(d.yz, PI * sin(0.25 * speed));
    d.zx = rot(d.zx, PI * cos(0.25 * speed));
    d.xy = rot(d.xy, -0.5 * speed);
    return d;
}

// The colour of the point p of the target, whose ray from o along d ended at t.
vec3 shade(vec2 p, vec3 o, vec3 d, float t)
{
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
    return smoothstep(0.1, 0.8, col) + col + col * col;
}

void main()
{
    vec2 position = gl_TexCoord[0].xy / resolution;
    vec2 p = -1.0 + 2.0 * position;
    float speed = 0.25 * time;

    vec3 o = vec3(0.125 - 0.25 * cos(0.25 * PI * speed), 0.125 + 0.25 * sin(0.25 * PI * speed), 0.125 * speed);

    // This fragment's ray and the one half the target's width to its right (p.x + 1) are marched
    // side by side, so that the two chains of dependent steps overlap; the second lands in the
    // second colour output, which the pass chain moves to the right half of the target.
    vec2 pb = p + vec2(1.0, 0.0);
    vec3 da = view(p, speed);
    vec3 db = view(pb, speed);
    // Fixed step count, no early exit: the final t is used whether or not a surface was reached.
    float ta = 0.0;
    float tb = 0.0;
    // Four steps per pass of the loop: the loop's own work for each pixel (its counter and mask)
    // is paid once for all 4.
    for (int i = 0; i < 24; i++) {
        ta = ta + scene(o + ta * da);
        tb = tb + scene(o + tb * db);
        ta = ta + scene(o + ta * da);
        tb = tb + scene(o + tb * db);
        ta = ta + scene(o + ta * da);
        tb = tb + scene(o + tb * db);
        ta = ta + scene(o + ta * da);
        tb = tb + scene(o + tb * db);
    }
    gl_FragData[0] = vec4(shade(p, o, da, ta), 1.0);
    gl_FragData[1] = vec4(shade(pb, o, db, tb), 1.0);
}
