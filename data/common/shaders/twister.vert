#version 120
// Twister: the model is wrung around its own z axis, each vertex turned by
// an angle that grows with its height, then lit per pixel by the
// normal-mapped specular fragment program (same outputs as its own vertex
// program: eye-space position and normal, texture unit 0's coordinates).
// twist: turn in radians per unit of height; phase: turn in radians at
// height 0 (animate it to spin the twist). Both 0 leave the model as it is.

uniform float twist;
uniform float phase;

varying vec3 eye_position;
varying vec3 eye_normal;

void main()
{
    float angle = twist * gl_Vertex.z + phase;
    float c = cos(angle);
    float s = sin(angle);
    mat2 turn = mat2(c, s, -s, c);
    vec4 vertex = vec4(turn * gl_Vertex.xy, gl_Vertex.zw);
    // The normal is turned with the surface; the shear that the twist adds
    // along z is small for gentle twists and is left out.
    vec3 normal = vec3(turn * gl_Normal.xy, gl_Normal.z);

    vec4 p = gl_ModelViewMatrix * vertex;
    eye_position = p.xyz / p.w;
    eye_normal = gl_NormalMatrix * normal;
    gl_TexCoord[0] = gl_TextureMatrix[0] * gl_MultiTexCoord0;
    gl_Position = gl_ModelViewProjectionMatrix * vertex;
}
