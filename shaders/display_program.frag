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

float random(vec2 v)
{
    return fract(sin(v.x * 12.9898 + v.y * 78.233) * 43758.5453);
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
    float rnd1 = random(vec2(p.x + time, p.y - time));
    float rnd2 = random(vec2(p.x - time, p.y + time));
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
