#version 120
// Light pass of a shadowed draw, untextured. Besides the eye-space position
// and normal for the lighting, the vertex's position relative to the light
// (world axes) is handed on for the cube shadow map look-up:
// eye space -> world by the camera's inverse view, world -> light by the
// light's view (a translation by minus the light's position).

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
    gl_Position = ftransform();
}
