#version 110
// Final monitor look drawn to the window: lens bulge, colour fringes, noise, scanlines, flash
// and vignette. "deform" sets the bulge (pushed by "sync" with the music), "value" the width of
// the fringes, which grow towards the edges, "flash" brightens the whole picture.
uniform sampler2D texture;
uniform int screen_w;
uniform int screen_h;
uniform float time;
uniform float flash;
uniform float value;
uniform float deform;
uniform bool scanline;
uniform float sync;

const float PI = 3.14159265358979323846;
const float TURN = 0.15915494309189535;  // 1 / (2 PI)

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

// Black outside -1..0; inside, the repeat wrap maps -1..0 onto the whole texture. The texel is
// scaled by 1 or 0 rather than branched around: the rasterizer runs both sides of a branch.
vec3 fetch(vec2 u)
{
    vec2 inside = step(-1.0, u) * step(u, vec2(0.0));
    return texture2D(texture, u).rgb * (inside.x * inside.y);
}

// The grain multiplies a sine by 43758.5453, so a last-bit difference in the sine's argument or
// in the sine itself gives unrelated noise. Every step below is a plain rounding add, multiply or
// floor that any rasterizer computes alike, where the built-in sine is each driver's own
// approximation. The half turns are taken off in three parts whose products with k are exact
// (k below 2^14), then the series to the 13th power, whose remainder is below 1e-9 on the half turn.
float sine(float a)
{
    float k = floor(a * 0.3183098861837907 + 0.5);
    float r = a - k * 3.140625;
    r = r - k * 9.670257568359375e-04;
    r = r - k * 6.278329573009626e-07;
    float u = r * r;
    float s = r * (1.0 + u * (-0.16666666666666666 + u * (0.008333333333333333 + u * (-1.984126984126984e-04
        + u * (2.7557319223985893e-06 + u * (-2.505210838544172e-08 + u * 1.6059043836821613e-10))))));
    float odd = k - 2.0 * floor(0.5 * k);
    return s - 2.0 * odd * s;
}

float random(vec2 v)
{
    return fract(sine(v.x * 12.9898 + v.y * 78.233) * 43758.5453);
}

void main()
{
    // The lens' cosines take PI / lens = deform + sync / 16 radians per unit of p.
    float lens_turns = (deform + 0.0625 * sync) * TURN;
    vec2 q = gl_TexCoord[0].xy;
    vec2 p = -1.0 + 2.0 * q;
    p.y = p.y + 0.025 * sync;
    // The bulge's row and column terms, shared by the three zooms.
    float bulge = cos_turns(p.x * lens_turns) + cos_turns(p.y * lens_turns);
    vec2 z = p * (1.5 - 0.525 * bulge) - 0.5;
    vec2 z1 = p * (1.5 - 0.528 * bulge) - 0.5;
    vec2 z2 = p * (1.5 - 0.532 * bulge) - 0.5;
    float g = 32.0 * (2.0 - cos_turns((0.5 + z.x) * lens_turns) - cos_turns((0.5 + z.y) * lens_turns));
    // The grain's p from the pixel's centre, which is exact, rather than the interpolated coordinate,
    // which each rasterizer rounds its own way.
    vec2 size = vec2(float(screen_w), float(screen_h));
    vec2 centre = (2.0 * gl_FragCoord.xy - size) / size;
    centre.y = centre.y + 0.025 * sync;
    float rnd1 = random(vec2(centre.x + time, centre.y - time));
    float rnd2 = random(vec2(centre.x - time, centre.y + time));
    float dy = rnd1 * (4.0 + 4.0 * sync) / float(screen_h);
    vec3 source = fetch(z);
    vec3 glass1 = fetch(z1);
    vec3 glass2 = fetch(z2);
    float v = value * g;
    vec3 noise = vec3(fetch(vec2(z.x - v, z.y + dy)).r, fetch(vec2(z.x, z.y - dy)).g, fetch(vec2(z.x + v, z.y - dy)).b);
    vec3 colour = source + glass1 * glass1 + 0.1 * glass2 + (scanline ? noise : source);
    colour += flash;
    if (scanline) {
        float columns = z.x * float(screen_w) * TURN;
        colour -= 0.125 * (rnd1 - rnd2);
        colour *= 0.75 + 0.25 * cos_turns(2.0 * columns - 0.25);
        colour *= 0.90 + 0.10 * cos_turns(z.y * float(screen_h) * TURN) * cos_turns(columns + 0.5 * TURN - 0.25);
    } else {
        colour *= 0.675;
    }
    colour *= q.x * (6.0 - 6.0 * q.x) * q.y * (6.0 - 6.0 * q.y);
    gl_FragColor = vec4(colour, 1.0);
}
