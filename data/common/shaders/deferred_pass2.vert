#version 120
// Deferred shading, lighting pass: a screen quad; texture unit 0's
// coordinates address the attribute targets of the geometry pass.

void main()
{
    gl_TexCoord[0] = gl_TextureMatrix[0] * gl_MultiTexCoord0;
    gl_Position = ftransform();
}
