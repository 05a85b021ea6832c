#version 120
// Ambient pass of a shadowed draw, textured: emission plus global ambient
// times the material's ambient colour, modulated by the texture (bound to
// unit 0 in this pass; "texture" is left at 0).

uniform sampler2D texture;

void main()
{
    vec4 texel = texture2D(texture, gl_TexCoord[0].st);
    gl_FragColor = vec4(gl_FrontLightModelProduct.sceneColor.rgb * texel.rgb,
                        gl_FrontMaterial.diffuse.a * texel.a);
}
