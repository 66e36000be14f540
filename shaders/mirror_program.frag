#version 110
// Wavy floor reflection below the horizon line "value" (tc units from the bottom): the image is
// mirrored about the line, displaced by a ripple that grows with the distance below it, tinted
// dark teal and darkened towards the bottom. Above the line the image is unchanged.
uniform sampler2D texture;
uniform int screen_w;
uniform int screen_h;
uniform float time;
uniform float value;

void main()
{
    vec2 p = gl_TexCoord[0].xy;
    float a = 0.25 * (p.y - value) * cos(cos(16.0 * p.x + time) + 256.0 * p.y * p.y + 2.0 * time);
    float y = 1.0875 - value - p.y + a;
    vec2 m = vec2(p.x, y);
    vec4 source = texture2D(texture, p);
    vec4 mirror = texture2D(texture, m);
    vec4 ground = vec4(0.1, 0.25, 0.25, 1.0);
    if (p.y > value) {
        gl_FragColor = source;
    } else {
        vec4 base = (mirror.r == 0.0 && mirror.g == 0.0 && mirror.b == 0.0) ? ground : ground + 2.0 * mirror;
        gl_FragColor = base * (-0.625 + 2.0 * y + 2.0 * a);
    }
}
