#version 120
// Light pass with a single 2D shadow map (a spot light's view), untextured:
// eye-space position and normal for the lighting, and the vertex in the
// light's clip space for the shadow map look-up:
// eye space -> world by the camera's inverse view, -> light by its view,
// -> light clip space by its projection.

uniform mat4 camera_view_matrix_inv;
uniform mat4 light_view_matrix;
uniform mat4 light_projection_matrix;

varying vec3 eye_position;
varying vec3 eye_normal;
varying vec4 light_clip_position;

void main()
{
    vec4 p = gl_ModelViewMatrix * gl_Vertex;
    eye_position = p.xyz / p.w;
    eye_normal = gl_NormalMatrix * gl_Normal;
    light_clip_position = light_projection_matrix * (light_view_matrix * (camera_view_matrix_inv * p));
    gl_Position = ftransform();
}
