#version 120
// Ambient pass of a shadowed draw, textured: position and texture unit 0's
// coordinates. ftransform keeps the depths equal to the light passes.

void main()
{
    gl_TexCoord[0] = gl_TextureMatrix[0] * gl_MultiTexCoord0;
    gl_Position = ftransform();
}
