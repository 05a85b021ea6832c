#version 120
// Deferred shading, geometry pass: eye-space position and normal and texture
// unit 0's coordinates for the surface attributes written by the fragment
// program.

varying vec3 eye_position;
varying vec3 eye_normal;

void main()
{
    vec4 p = gl_ModelViewMatrix * gl_Vertex;
    eye_position = p.xyz / p.w;
    eye_normal = gl_NormalMatrix * gl_Normal;
    gl_TexCoord[0] = gl_TextureMatrix[0] * gl_MultiTexCoord0;
    gl_Position = ftransform();
}
