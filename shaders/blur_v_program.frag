#version 110
// Vertical 9-tap blur. screen_w and screen_h scale the texture coordinate so that the taps
// cover the whole target (1 for full-size targets, 1/3 for the third-size glow targets);
// value is the step between taps in texture units. All four channels are blurred.
uniform sampler2D texture;
uniform float screen_w;
uniform float screen_h;
uniform float time;
uniform float value;

void main()
{
    vec2 p = gl_TexCoord[0].xy / vec2(screen_w, screen_h);
    float b = value;
    vec2 s = vec2(0.0, b);
    // Weights 0.04, 0.08, 0.12, 0.16, 0.20 towards the centre: they sum to 1.
    vec4 colour = 0.20 * texture2D(texture, p);
    colour += 0.16 * (texture2D(texture, p - s) + texture2D(texture, p + s));
    colour += 0.12 * (texture2D(texture, p - 2.0 * s) + texture2D(texture, p + 2.0 * s));
    colour += 0.08 * (texture2D(texture, p - 3.0 * s) + texture2D(texture, p + 3.0 * s));
    colour += 0.04 * (texture2D(texture, p - 4.0 * s) + texture2D(texture, p + 4.0 * s));
    gl_FragColor = colour;
}
