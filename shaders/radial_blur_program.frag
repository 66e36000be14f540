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
    vec3 total = vec3(0.0, 1.0, 1.0);
    vec2 d = -p / 64.0;
    float w = value1;
    vec2 s = p;
    for (int i = 0; i < 32; i++) {
        vec3 e = sample_at(s);
        total += w * vec3(e.r + color * (e.r - p.x), e.g + color * (e.b + p.y), e.b + color * (e.g + p.x));
        w = w * value2;
        s = s + d;
    }
    gl_FragColor = vec4(0.625 * source + 0.025 * total, 1.0);
}
