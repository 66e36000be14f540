#version 110
// Pillared structure with bubbles, holes and tubes.
uniform vec2 resolution;
uniform float time;
uniform float value;

const float PI = 3.14159265358979323846;

// cos and sin of the tubes' phase, 4 speed: the same for every step of every pixel.
float phase_cos;
float phase_sin;

vec2 rot(vec2 v, float a)
{
    return vec2(v.x * cos(a) - v.y * sin(a), v.x * sin(a) + v.y * cos(a));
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

// The multiples of PI x and PI z the scene needs come from one cosine of PI x and the sine and
// cosine of PI z / 2 through the double- and triple-angle identities.
float scene(vec3 q)
{
    float cx1 = cos_turns(0.5 * q.x);
    float cx2 = 2.0 * cx1 * cx1 - 1.0;
    float cx4 = 2.0 * cx2 * cx2 - 1.0;
    float cx6 = cx2 * (4.0 * cx2 * cx2 - 3.0);
    float sz_half = cos_turns(0.25 * q.z - 0.25);
    float cz_half = cos_turns(0.25 * q.z);
    float sz1 = 2.0 * sz_half * cz_half;
    float cz1 = 1.0 - 2.0 * sz_half * sz_half;
    float sz2 = 2.0 * sz1 * cz1;
    float cz2 = 1.0 - 2.0 * sz1 * sz1;
    float sz4 = 2.0 * sz2 * cz2;
    float cz3 = cz1 * (4.0 * cz1 * cz1 - 3.0);
    float cz6 = 2.0 * cz3 * cz3 - 1.0;

    float ground = q.y + 0.75;
    float t1 = length(abs((q - 2.0 * floor(q * 0.5)) - 1.0)) - 1.35 + 0.05 * cx4 + 0.05 * sz4;
    // abs(mod(q, 2) - 1) - 1 is never above 0, so the max with 0.5 is always 0.5.
    float t3 = length(vec2(0.5)) - 0.075 + 0.1 * cos_turns(5.729577951308232 * q.y);
    float t5 = length((q - 0.5 * floor(q * 2.0)) - 0.25) - 0.975;
    float bubble = length(mod(q, 0.1) - 0.05) - (0.75 + 0.25 * cz1 + 0.25 * cx1);
    float hole = length(abs(fract(q.xz) - 0.5)) - 0.05;
    float tube_p = 2.0 - 0.25 * sz_half;
    float tube_w = 0.025 * tube_p + 0.05 * tube_p * cx6 * cos_turns(3.0 * q.y - 0.25) * cz6
        + 0.025 * tube_p * (sz_half * phase_cos + cz_half * phase_sin);
    float tube = length(abs(mod(q.xy, tube_p) - tube_p / 2.0)) - tube_w;
    return min(max(min(-t1, max(-hole - 0.375 * t5, ground + bubble)), t3 + t5), tube);
}

// The view direction through the point p of the target.
vec3 view(vec2 p, float speed)
{
    vec3 d = normalize(vec3(1.77 * p.x, p.y, 0.75));
    d.yz = rot(d.yz, 0.25 * PI * sin(0.125 * PI * speed) - 0.25 * value);
    d.zx = rot(d.zx, PI * cos(-0.05 * PI * speed));
    d.xy = rot(d.xy, 0.125 * PI * cos(0.125 * PI * speed));
    return d;
}

// The colour of the point p of the target, whose ray from o along d ended at t.
vec3 shade(vec2 p, vec3 o, vec3 d, float t)
{
    vec3 hit = o + t * d;
    vec2 h = vec2(-0.025, 0.0125);
    vec3 n = normalize(vec3(scene(hit + h.xyy), scene(hit + h.yxx), scene(hit + h.yyx)));

    float sh = 0.25 * (n.x + n.y + n.z);
    vec3 g = vec3(sh) - 0.05 * t;
    vec3 colour = vec3(0.25 * sh + 0.05 * t, 0.375 * sh + 0.025 * t, 0.5 * sh + 0.00625 * t) + g * g;
    return colour;
}

void main()
{
    vec2 position = gl_TexCoord[0].xy / resolution;
    vec2 p = -1.0 + 2.0 * position;
    float speed = 0.5 * time;
    phase_cos = cos(4.0 * speed);
    phase_sin = sin(4.0 * speed);

    vec3 o = vec3(1.5 * cos(0.125 * PI * speed), 4.0 - 3.0 * sin(0.125 * PI * speed) + 0.125 * value, -1.0 - speed);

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
    for (int i = 0; i < 16; i++) {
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
