#version 120
// Depth pass of a cube shadow map: the vertex is placed by the light's face
// view and projection that the drawing has loaded into the fixed-function
// matrices. ftransform keeps the depth identical to fixed-function geometry.

void main()
{
    gl_Position = ftransform();
}
