#version 120
// Ambient pass of a shadowed draw: position only. ftransform keeps the
// depths equal to the later additive light passes (depth test less-or-equal).

void main()
{
    gl_Position = ftransform();
}
