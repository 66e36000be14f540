#version 110
// Rings that breathe with the beat: the starter production's own background.
uniform vec2 resolution;   // pixels of the target drawn into
uniform float screen_time; // seconds on the screen's clock
uniform float beat;        // the beat envelope: 1 on the beat, falling to 0
uniform float flash;       // the flash envelope of the screen's start

void main()
{
    vec2 p = (gl_FragCoord.xy - 0.5 * resolution) / resolution.y;
    float r = length(p);
    float rings = 0.5 + 0.5 * sin(24.0 * r - 3.0 * screen_time);
    vec3 colour = mix(vec3(0.05, 0.08, 0.20), vec3(0.20, 0.60, 0.90), rings);
    colour += vec3(0.6, 0.3, 0.1) * beat * (1.0 - smoothstep(0.0, 0.6, r));
    gl_FragColor = vec4(colour + flash, 1.0);
}
