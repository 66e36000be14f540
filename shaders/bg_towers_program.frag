#version 110
// Hills and slanted towers with a cube lattice; value1 and value2 are fades to black.
uniform vec2 resolution;
uniform float time;
uniform float value1;
uniform float value2;

const float PI = 3.14159265358979323846;

// cos(2 PI turns) in fewer steps than the built-in: the turn reduced to a quarter about 0 or 0.5
// (both exact in floats), then a polynomial to the 8th power fitted to the cosine over that quarter
// (least squares at Chebyshev nodes), within 1.6e-7 of it in floats, as close as the series to the
// 12th power (1.1e-7) with two terms less: the towers take six of these a step.
float cos_turns(float turns)
{
    float t = turns - floor(turns + 0.5);
    float a = abs(t);
    float side = step(0.25, a);
    float r = mix(a, 0.5 - a, side) * 6.283185307179586;
    float u = r * r;
    float c = 1.0 + u * (-0.49999930326851433 + u * (0.04166394753938126 + u * (-0.0013855658819335614
        + u * 2.318905331631268e-05)));
    return c - 2.0 * side * c;
}

float scene(vec3 q)
{
    float mh = 1.0 + 0.25 * cos_turns(0.25 * q.x + 0.03125 * q.z) + 0.125 * cos_turns(0.25 * q.z - 0.5 * q.x - 0.25)
        + 0.0375 * cos_turns(2.0 * q.x) + 0.025 * cos_turns(q.z - 0.25);
    float mountain = abs(q.y + mh) - 0.5;
    // The x, z cell coordinate is skewed by 0.3 times q.x and q.y.
    float tower = length(max(abs(mod(q.xz, 4.0) - 2.0 - 0.3 * vec2(q.x, q.y)) - 0.25, 0.0));
    float cube = length(max(abs(mod(q, 1.0) - 0.5) - 0.75 * cos_turns(0.125 * q.y - 0.25), 0.0));
    float v = min(mountain, mix(tower, -cube, 0.375 - 0.125 * q.y));
    return v * (0.625 + 0.625 * cos_turns(0.03125 * q.x));
}

// The view direction through the point p of the target.
vec3 view(vec2 p, float speed)
{
    vec3 d = normalize(vec3(1.77 * p.x, p.y, 0.75));
    return d;
}

// The colour of the point p of the target, whose ray from o along d ended at t.
vec3 shade(vec2 p, vec3 o, vec3 d, float t)
{
    vec3 hit = o + t * d;
    vec2 h = vec2(-0.0025, 0.0025);
    vec3 n = normalize(vec3(scene(hit + h.xyy), scene(hit + h.yxx), scene(hit + h.yyx)));

    float sh = 0.125 * (n.x + n.y + n.z);
    vec3 colour = vec3(sh + 0.00125 * t + 0.025 * p.y, sh + 0.000375 * t - 0.05 * p.y, sh - 0.00025 * t + 0.025 * p.y)
        * (1.0 - value1) * (1.0 - value2);
    return colour;
}

void main()
{
    vec2 position = gl_TexCoord[0].xy / resolution;
    vec2 p = -1.0 + 2.0 * position;
    float speed = time;

    vec3 o = vec3(0.0, 2.0, speed);

    float k = 0.625 - 0.625 * value1 - 0.625 * value2;
    // This fragment's ray and the one half the target's width to its right (p.x + 1) are marched
    // side by side, so that the two chains of dependent steps overlap; the second lands in the
    // second colour output, which the pass chain moves to the right half of the target.
    vec2 pb = p + vec2(1.0, 0.0);
    vec3 da = view(p, speed);
    vec3 db = view(pb, speed);
    // The march shrinks to nothing as either control reaches 1.
    // Fixed step count, no early exit: the final t is used whether or not a surface was reached.
    float ta = 0.0;
    float tb = 0.0;
    // Four steps per pass of the loop: the loop's own work for each pixel (its counter and mask)
    // is paid once for all 4.
    for (int i = 0; i < 16; i++) {
        ta = ta + k * scene(o + ta * da);
        tb = tb + k * scene(o + tb * db);
        ta = ta + k * scene(o + ta * da);
        tb = tb + k * scene(o + tb * db);
        ta = ta + k * scene(o + ta * da);
        tb = tb + k * scene(o + tb * db);
        ta = ta + k * scene(o + ta * da);
        tb = tb + k * scene(o + tb * db);
    }
    gl_FragData[0] = vec4(shade(p, o, da, ta), 1.0);
    gl_FragData[1] = vec4(shade(pb, o, db, tb), 1.0);
}
