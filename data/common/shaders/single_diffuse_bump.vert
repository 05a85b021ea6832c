#version 120
// Normal-mapped diffuse lighting by light 0: eye-space position and normal for the per-pixel lighting,
// texture unit 0's coordinates for the textures.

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
