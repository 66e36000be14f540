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

float lens;

vec2 zoom(vec2 p, float r)
{
    float z = 1.5 - r * cos(p.x * PI / lens) - r * cos(p.y * PI / lens);
    return vec2(p.x * z - 0.5, p.y * z - 0.5);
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
    lens = PI / (deform + 0.0625 * sync);
    vec2 q = gl_TexCoord[0].xy;
    vec2 p = -1.0 + 2.0 * q;
    p.y = p.y + 0.025 * sync;
    vec2 z = zoom(p, 0.525);
    vec2 z1 = zoom(p, 0.528);
    vec2 z2 = zoom(p, 0.532);
    float g = 32.0 * (2.0 - cos(PI / lens / 2.0 + z.x * PI / lens) - cos(PI / lens / 2.0 + z.y * PI / lens));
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
        colour -= 0.125 * (rnd1 - rnd2);
        colour *= 0.75 + 0.25 * sin(z.x * float(2 * screen_w));
        colour *= 0.90 + 0.10 * cos(z.y * float(screen_h)) * sin(0.5 + z.x * float(screen_w));
    } else {
        colour *= 0.675;
    }
    colour *= q.x * (6.0 - 6.0 * q.x) * q.y * (6.0 - 6.0 * q.y);
    gl_FragColor = vec4(colour, 1.0);
}
