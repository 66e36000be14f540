#version 110
// Glow combine: the blurred glow plus the thresholded sharp scene.
uniform sampler2D texture;      // blurred glow
uniform sampler2D texture_prv;  // soft scene
uniform int screen_w;
uniform int screen_h;
uniform float time;
uniform float step;
uniform float value1;
uniform float value2;

void main()
{
    vec4 source = texture2D(texture_prv, gl_TexCoord[0].xy);
    vec4 glow = texture2D(texture, gl_TexCoord[0].xy);
    source = smoothstep(step, 1.0, source);
    gl_FragColor = glow * value1 + source * value2;
}
