#version 120
// Ambient pass of a shadowed draw, textured: emission plus global ambient
// times the material's ambient colour, modulated by the texture (bound to
// unit 0 in this pass; "texture" is left at 0).

uniform sampler2D texture;

// A 2x2 block of pixels whose texture coordinates step by more than the
// whole texture from one pixel to the next (a nearly edge-on surface far
// off, or coordinates extrapolated beside such a triangle: enormous, or not
// numbers at all) sees the texture's average, its last mipmap level, at one
// coordinate. llvmpipe's anisotropic filter would walk such a footprint
// texel by texel, up to seconds for one block.
vec4 sample_texture(vec2 st)
{
    vec2 dx = dFdx(st), dy = dFdy(st);
    bool whole = !(max(dot(dx, dx), dot(dy, dy)) <= 1.0);
    return texture2D(texture, whole ? vec2(0.5) : st, whole ? 16.0 : 0.0);
}

void main()
{
    vec4 texel = sample_texture(gl_TexCoord[0].st);
    gl_FragColor = vec4(gl_FrontLightModelProduct.sceneColor.rgb * texel.rgb,
                        gl_FrontMaterial.diffuse.a * texel.a);
}
