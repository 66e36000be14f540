#version 110
// The soft blur's horizontal half: the nine taps of the horizontal blur, "value" (0.625 texel)
// apart, so that with the nearest filter the first and second taps on each side land on one texel,
// fetched once. The sum is the same as the nine fetches give.
uniform sampler2D texture;
uniform float screen_w;
uniform float screen_h;
uniform float time;
uniform float value;

void main()
{
    vec2 p = gl_TexCoord[0].xy / vec2(screen_w, screen_h);
    vec2 s = vec2(value, 0.0);
    // Weights 0.04, 0.08, 0.12, 0.16, 0.20 towards the centre: they sum to 1.
    vec4 near = texture2D(texture, p - s) + texture2D(texture, p + s);
    vec4 colour = 0.20 * texture2D(texture, p);
    colour += 0.16 * near;
    colour += 0.12 * near;
    colour += 0.08 * (texture2D(texture, p - 3.0 * s) + texture2D(texture, p + 3.0 * s));
    colour += 0.04 * (texture2D(texture, p - 4.0 * s) + texture2D(texture, p + 4.0 * s));
    gl_FragColor = colour;
}
