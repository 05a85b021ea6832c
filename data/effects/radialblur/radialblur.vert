#version 120
// Radial blur of a picture drawn as a screen quad: the fixed-function
// transform, the current colour (its alpha fades the blur) and texture
// unit 0's coordinates.

void main()
{
    gl_FrontColor = gl_Color;
    gl_BackColor = gl_Color;
    gl_TexCoord[0] = gl_TextureMatrix[0] * gl_MultiTexCoord0;
    gl_Position = ftransform();
}
