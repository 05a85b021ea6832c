#version 120
// Light pass of a shadowed draw, textured: as the untextured light pass
// (eye-space position and normal, position relative to the light for the
// cube shadow map) plus texture unit 0's coordinates.

uniform mat4 camera_view_matrix_inv;
uniform mat4 light_view_matrix;

varying vec3 eye_position;
varying vec3 eye_normal;
varying vec3 light_position;

void main()
{
    vec4 p = gl_ModelViewMatrix * gl_Vertex;
    eye_position = p.xyz / p.w;
    eye_normal = gl_NormalMatrix * gl_Normal;
    vec4 l = light_view_matrix * (camera_view_matrix_inv * p);
    light_position = l.xyz / l.w;
    gl_TexCoord[0] = gl_TextureMatrix[0] * gl_MultiTexCoord0;
    gl_Position = ftransform();
}
