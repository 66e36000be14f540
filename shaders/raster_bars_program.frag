#version 110
// White or saturated pixels below the limit line become horizontal bands of 8-level colour that
// repeat "number" times over the height and scroll with "speed"; everything else passes through.
uniform sampler2D texture;
uniform int screen_w;
uniform int screen_h;
uniform float time;
uniform float number;
uniform float alpha;
uniform float speed;
uniform float limit;

void main()
{
    vec2 p = gl_TexCoord[0].xy;
    vec4 source = texture2D(texture, p);
    if (p.y > limit || (source.r != 1.0 && source.g != 1.0 && source.b != 1.0)) {
        gl_FragColor = source;
        return;
    }
    float k = float(screen_h / 64);
    float w1 = 0.5 * sin(time);
    float a = 0.875 * mod(p.y * number - time * speed, 1.0) + 0.25;
    float r = 0.5 + 0.375 * cos(p.y * k - time + w1);
    float g = 0.5;
    float b = 0.5 + 0.375 * sin(p.y * k - time);
    vec3 q3 = vec3(r, g, b) * a;
    // Quantise to eighths: int() truncates toward zero.
    q3 = vec3(ivec3(8.0 * q3) * 32) / 256.0;
    gl_FragColor = vec4(alpha * q3, 1.0);
}
