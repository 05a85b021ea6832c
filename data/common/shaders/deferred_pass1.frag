#version 120
// Deferred shading, geometry pass: writes the surface attributes into three
// colour targets (draw buffers 0 to 2) for the lighting pass:
//   0: rgb the diffuse colour (material diffuse, times the texture on unit
//      "texture" when use_texture is not 0), a the material's mean specular;
//   1: rgb the eye-space normal mapped to 0..1, a the shininess / 128;
//   2: rgb the eye-space position (needs a floating-point target), a 1 where
//      a surface was drawn (the cleared 0 marks the background).
// A back face stores its normal turned towards the viewer.

uniform sampler2D texture;
uniform int use_texture;

varying vec3 eye_position;
varying vec3 eye_normal;

void main()
{
    vec3 n = normalize(eye_normal);
    if (!gl_FrontFacing)
        n = -n;
    vec4 albedo = gl_FrontMaterial.diffuse;
    if (use_texture != 0)
        albedo *= texture2D(texture, gl_TexCoord[0].st);
    float specular = dot(gl_FrontMaterial.specular.rgb, vec3(1.0 / 3.0));
    gl_FragData[0] = vec4(albedo.rgb, specular);
    gl_FragData[1] = vec4(n * 0.5 + 0.5, gl_FrontMaterial.shininess / 128.0);
    gl_FragData[2] = vec4(eye_position, 1.0);
}
