#version 110
// Glow combine: the blurred glow plus the thresholded soft scene. The soft scene is finished here:
// texture_prv holds the scene blurred across, and this pass blurs it down the nine taps "value"
// apart (0.625 texel, as the soft blur steps), so that with the nearest filter the first and second
// taps on each side land on one texel, fetched once. The soft value is rounded to the 8 bits a
// target would have kept before the threshold, so the pass gives what a separate vertical blur
// into a target followed by the combine gave.
uniform sampler2D texture;      // blurred glow
uniform sampler2D texture_prv;  // scene blurred across
uniform int screen_w;
uniform int screen_h;
uniform float time;
uniform float step;
uniform float value;
uniform float value1;
uniform float value2;

void main()
{
    vec2 p = gl_TexCoord[0].xy;
    vec2 s = vec2(0.0, value);
    // Weights 0.04, 0.08, 0.12, 0.16, 0.20 towards the centre: they sum to 1.
    vec4 near = texture2D(texture_prv, p - s) + texture2D(texture_prv, p + s);
    vec4 soft = 0.20 * texture2D(texture_prv, p);
    soft += 0.16 * near;
    soft += 0.12 * near;
    soft += 0.08 * (texture2D(texture_prv, p - 3.0 * s) + texture2D(texture_prv, p + 3.0 * s));
    soft += 0.04 * (texture2D(texture_prv, p - 4.0 * s) + texture2D(texture_prv, p + 4.0 * s));
    soft = floor(clamp(soft, 0.0, 1.0) * 255.0 + 0.5) / 255.0;
    vec4 glow = texture2D(texture, p);
    gl_FragColor = glow * value1 + smoothstep(step, 1.0, soft) * value2;
}
