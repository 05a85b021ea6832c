#version 120
// Per-pixel lighting of an untextured material: hands the eye-space position
// and normal to the fragment stage. ftransform keeps depths identical to
// the other passes of a multi-pass draw.

varying vec3 eye_position;
varying vec3 eye_normal;

void main()
{
    vec4 p = gl_ModelViewMatrix * gl_Vertex;
    eye_position = p.xyz / p.w;
    eye_normal = gl_NormalMatrix * gl_Normal;
    gl_Position = ftransform();
}
