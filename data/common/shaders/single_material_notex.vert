#version 120
// Untextured material lit by light 0: eye-space position and normal for the per-pixel lighting.

varying vec3 eye_position;
varying vec3 eye_normal;

void main()
{
    vec4 p = gl_ModelViewMatrix * gl_Vertex;
    eye_position = p.xyz / p.w;
    eye_normal = gl_NormalMatrix * gl_Normal;
    gl_Position = ftransform();
}
