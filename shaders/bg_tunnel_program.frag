#version 110
// Rotating tunnel with perforations, tubes and bubbles.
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

// The waves along z at PI, 2 PI and 8 PI come from one sine and cosine of PI z through the
// double-angle identities; the fine ripple at 128 PI z keeps its own cosine.
float scene(vec3 q)
{
    float sz1 = cos_turns(0.5 * q.z - 0.25);
    float cz1 = cos_turns(0.5 * q.z);
    float sz2 = 2.0 * sz1 * cz1;
    float cz2 = 1.0 - 2.0 * sz1 * sz1;
    float cz4 = 2.0 * cz2 * cz2 - 1.0;
    float cz8 = 2.0 * cz4 * cz4 - 1.0;
    float tube_cell = length(mod(q.xy, 2.0) - 1.0);
    float tunnel1 = tube_cell - 0.45;
    float tunnel2 = tube_cell - (0.425 + 0.025 * cos_turns(4.0 * q.y) + 0.025 * cz8);
    float hole1 = ball(q.xz, 1.0, 0.5);
    float hole2 = ball(q.yz, 0.25, 0.09375);
    float hole3 = ball(q.xy, 0.5, 0.125 + 0.125 * sz2);
    float tube_p = 0.5 + 0.075 * sz1;
    float tube = ball(q.xy, tube_p, 0.025 * tube_p + 0.00125 * cos_turns(64.0 * q.z));
    float bubble = ball(q.yz, 0.05, 0.025 + 0.025 * cz2);
    return max(min(min(-tunnel1, mix(tunnel2, -bubble, 0.375)), max(min(-hole1, hole2), -hole3)), -tube);
}

// The view direction through the point p of the target.
vec3 view(vec2 p, float speed)
{
    vec3 d = normalize(vec3(1.77 * p.x, p.y, 0.75));
    d.zx = rot(d.zx, -0.25 * PI * speed);
    d.xy = rot(d.xy, -0.5 * speed);
    return d;
}

// The colour of the point p of the target, whose ray from o along d ended at t.
vec3 shade(vec2 p, vec3 o, vec3 d, float t)
{
    vec3 hit = o + t * d;
    vec2 h = vec2(-0.0025, 0.002);
    vec3 n = normalize(vec3(scene(hit + h.xyx), scene(hit + h.yxy), scene(hit + h.yyx)));

    float sh = 0.25 * (n.x + n.y + n.z);
    vec3 g = vec3(sh) + t * (0.0625 + 0.025 * value);
    vec3 colour = vec3(sh - t * (0.025 - 0.025 * value) + 0.05 * p.y,
                       sh - 0.0125 * t - 0.05 * p.y,
                       sh + t * (0.0125 + 0.00625 * value) - 0.05 * p.y) + g * g;
    return colour;
}

void main()
{
    vec2 position = gl_TexCoord[0].xy / resolution;
    vec2 p = -1.0 + 2.0 * position;
    float speed = 0.2975 * time;

    vec3 o = vec3(1.0 - 0.325 * sin(0.25 * PI * speed), 1.0, 0.5 - 2.5 * speed);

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
    for (int i = 0; i < 20; i++) {
        ta = ta + 0.875 * scene(o + ta * da);
        tb = tb + 0.875 * scene(o + tb * db);
        ta = ta + 0.875 * scene(o + ta * da);
        tb = tb + 0.875 * scene(o + tb * db);
        ta = ta + 0.875 * scene(o + ta * da);
        tb = tb + 0.875 * scene(o + tb * db);
        ta = ta + 0.875 * scene(o + ta * da);
        tb = tb + 0.875 * scene(o + tb * db);
    }
    gl_FragData[0] = vec4(shade(p, o, da, ta), 1.0);
    gl_FragData[1] = vec4(shade(pb, o, db, tb), 1.0);
}
