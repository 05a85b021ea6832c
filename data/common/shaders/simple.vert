#version 120
// Unlit pass-through for screen quads and flat textured drawing: the
// fixed-function transform, the current colour and texture unit 0's
// coordinates.

void main()
{
    gl_FrontColor = gl_Color;
    gl_BackColor = gl_Color;
    gl_TexCoord[0] = gl_TextureMatrix[0] * gl_MultiTexCoord0;
    gl_Position = ftransform();
}
