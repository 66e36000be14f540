#version 110
// Plain copy; the alpha is forced to 1 whatever the source holds.
uniform sampler2D texture;

void main()
{
    gl_FragColor = vec4(texture2D(texture, gl_TexCoord[0].xy).rgb, 1.0);
}
