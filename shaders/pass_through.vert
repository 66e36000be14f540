#version 110
// Shared by every program: the full-screen quad is given in clip space, so no matrix is applied.
void main()
{
    gl_Position = gl_Vertex;
    gl_TexCoord[0] = gl_MultiTexCoord0;
}
