#version 110
// Hollow cells with tube tunnels.
uniform vec2 resolution;
uniform float time;
uniform float value;

const float PI = 3.14159265358979323846;

vec2 rot(vec2 v, float a)
{
    return vec2(v.x * cos(a) - v.y * sin(a), v.x * sin(a) + v.y * cos(a));
}

float scene(vec3 q)
{
    float cell = length(mod(q, 1.0) - 0.5);
    float big = cell - (0.55 + 0.31 * value);
    float hole = cell - (0.56 + 0.32 * value);
    // The three tube lattices share one cell offset; the nearest tube is the root of the smallest
    // squared length, less the common radius.
    vec3 a = mod(q, 0.25) - 0.125;
    float tubes = sqrt(min(dot(a.yz, a.yz), min(dot(a.zx, a.zx), dot(a.xy, a.xy)))) - 0.09375;
    float cripple = length(a) - (0.15625 - 0.03125 * value);
    return max(max(min(-big, -hole), -tubes), cripple);
}

// The view direction through the point p of the target.
vec3 view(vec2 p, float speed)
{
    vec3 d = normalize(vec3(1.77 * p.x, p.y, 0.75));
    d.yz = rot(d.yz, PI * cos(0.125 * speed));
    d.zx = rot(d.zx, PI * sin(0.125 * speed));
    d.xy = rot(d.xy, 0.25 * speed);
    return d;
}

// The colour of the point p of the target, whose ray from o along d ended at t.
vec3 shade(vec2 p, vec3 o, vec3 d, float t)
{
    vec3 hit = o + t * d;
    vec2 h = vec2(-0.25, 0.125);
    vec3 n = normalize(vec3(scene(hit + h.xyy), scene(hit + h.yxx), scene(hit + h.yyx)));

    float sh = (n.x + n.y + n.z) * (0.2 - 0.1 * value);
    vec3 col = vec3(0.325 * sh * t + 0.0625 * t, 0.375 * sh * t, 0.5 * sh * t - 0.0625 * t);
    return col + col * col * col;
}

void main()
{
    vec2 position = gl_TexCoord[0].xy / resolution;
    vec2 p = -1.0 + 2.0 * position;
    float speed = 0.25 * time;

    vec3 o = vec3(0.5, 0.5, speed);

    // This fragment's ray and the one half the target's width to its right (p.x + 1) are marched
    // side by side, so that the two chains of dependent steps overlap; the second lands in the
    // second colour output, which the pass chain moves to the right half of the target.
    vec2 pb = p + vec2(1.0, 0.0);
    vec3 da = view(p, speed);
    vec3 db = view(pb, speed);
    // Fixed step count, no early exit: the final t is used whether or not a surface was reached.
    float ta = 0.0;
    float tb = 0.0;
    // Eight steps per pass of the loop: the loop's own work for each pixel (its counter and mask)
    // is paid once for all 8.
    for (int i = 0; i < 12; i++) {
        ta = ta + scene(o + ta * da);
        tb = tb + scene(o + tb * db);
        ta = ta + scene(o + ta * da);
        tb = tb + scene(o + tb * db);
        ta = ta + scene(o + ta * da);
        tb = tb + scene(o + tb * db);
        ta = ta + scene(o + ta * da);
        tb = tb + scene(o + tb * db);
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
