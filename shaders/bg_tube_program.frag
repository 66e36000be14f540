#version 110
// Twisting tube tunnel with rings of holes.
uniform vec2 resolution;
uniform float time;
uniform float value;

const float PI = 3.14159265358979323846;

vec2 rot(vec2 v, float a)
{
    return vec2(v.x * cos(a) - v.y * sin(a), v.x * sin(a) + v.y * cos(a));
}

float ball(vec2 q, float m, float w)
{
    return length(mod(q, m) - m / 2.0) - w;
}

// cos(2 PI turns) in fewer steps than the built-in: the turn reduced to a quarter about 0 or 0.5
// (both exact in floats) and the cosine's series to the 12th power, whose remainder is below 1e-8 there.
float cos_turns(float turns)
{
    float t = turns - floor(turns + 0.5);
    float a = abs(t);
    float side = step(0.25, a);
    float r = mix(a, 0.5 - a, side) * 6.283185307179586;
    float u = r * r;
    float c = 1.0 + u * (-0.5 + u * (0.041666666666666664 + u * (-0.001388888888888889
        + u * (2.48015873015873e-05 + u * (-2.755731922398589e-07 + u * 2.08767569878681e-09)))));
    return c - 2.0 * side * c;
}

// cos(8 PI z) is cos(PI z / 2) doubled four times (the double-angle identity).
float scene(vec3 q)
{
    float cz_half = cos_turns(0.25 * q.z);
    float cz1 = 2.0 * cz_half * cz_half - 1.0;
    float cz2 = 2.0 * cz1 * cz1 - 1.0;
    float cz4 = 2.0 * cz2 * cz2 - 1.0;
    float cz8 = 2.0 * cz4 * cz4 - 1.0;
    float m = 4.0 + 2.0 * cz_half;
    float v = 0.05 * cos_turns(2.0 * q.y) + 0.025 * cz8;
    float cell = length(mod(q.xy, 2.0) - 1.0);
    float tunnel1 = cell - (0.21 * m + v);
    float tunnel2 = cell - (0.20 * m + v + 0.0025 * cos_turns(16.0 * q.x - 0.25));
    float hole = ball(q.yz, 0.875, 0.30625);
    return min(min(min(-tunnel1, tunnel2), 1.0), hole);
}

// The view direction through the point p of the target.
vec3 view(vec2 p, float speed)
{
    vec3 d = normalize(vec3(1.77 * p.x, p.y, 0.75));
    d.xy = rot(d.xy, -PI - 0.5 * speed);
    return d;
}

// The colour of the point p of the target, whose ray from o along d ended at t.
vec3 shade(vec2 p, vec3 o, vec3 d, float t)
{
    vec3 hit = o + t * d;
    vec2 h = vec2(-0.0012, 0.001);
    vec3 n = normalize(vec3(scene(hit + h.xyx), scene(hit + h.yxy), scene(hit + h.yyx)));

    float sh = 0.325 * (n.x + n.y + n.z) + 0.0375 * t;
    vec3 colour = vec3(sh - 0.0125 * t - 0.0625 * p.x * t, sh - 0.025 * t - 0.0125 * p.x * t, sh + 0.025 * t + 0.0625 * p.x * t)
        + vec3(sh * sh);
    return colour;
}

void main()
{
    vec2 position = gl_TexCoord[0].xy / resolution;
    vec2 p = -1.0 + 2.0 * position;
    float speed = 0.2975 * time;

    vec3 o = vec3(1.0, 1.0, 1.0 - 5.0 * speed);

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
        ta = ta + 0.625 * scene(o + ta * da);
        tb = tb + 0.625 * scene(o + tb * db);
        ta = ta + 0.625 * scene(o + ta * da);
        tb = tb + 0.625 * scene(o + tb * db);
        ta = ta + 0.625 * scene(o + ta * da);
        tb = tb + 0.625 * scene(o + tb * db);
        ta = ta + 0.625 * scene(o + ta * da);
        tb = tb + 0.625 * scene(o + tb * db);
    }
    gl_FragData[0] = vec4(shade(p, o, da, ta), 1.0);
    gl_FragData[1] = vec4(shade(pb, o, db, tb), 1.0);
}
