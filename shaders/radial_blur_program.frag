#version 110
// Radial blur with colour fringes, written for the half-size target: the visible quarter of the
// quad (tc in 0..0.5) becomes p in -1..1, and the samples walk from p halfway to the centre.
uniform sampler2D texture;
uniform int screen_w;
uniform int screen_h;
uniform float time;
uniform float value1;
uniform float value2;
uniform float color;

// uv in -1..0 addresses the whole texture through the target's repeat wrap.
vec3 sample_at(vec2 s)
{
    return texture2D(texture, 0.5 * s - 0.5).rgb;
}

void main()
{
    vec2 p = -1.0 + 4.0 * gl_TexCoord[0].xy;
    vec3 source = sample_at(p);
    vec2 d = -p / 64.0;
    float w = value1;
    vec2 s = p;
    // Each sample e adds w (e.r + color (e.r - p.x), e.g + color (e.b + p.y), e.b + color (e.g + p.x)):
    // the loop sums only w e and w, and the fringes are put together once from those sums.
    vec3 weighted = vec3(0.0);
    float weights = 0.0;
    for (int i = 0; i < 32; i++) {
        weighted += w * sample_at(s);
        weights += w;
        w = w * value2;
        s = s + d;
    }
    vec3 fringe = vec3(weighted.r - p.x * weights, weighted.b + p.y * weights, weighted.g + p.x * weights);
    vec3 total = vec3(0.0, 1.0, 1.0) + weighted + color * fringe;
    gl_FragColor = vec4(0.625 * source + 0.025 * total, 1.0);
}
