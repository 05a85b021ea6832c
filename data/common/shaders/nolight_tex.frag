#version 120
// Unlit texturing: the texture on unit 0 modulated by the current colour,
// alpha included, whatever lights are switched on.

uniform sampler2D texture;

// A 2x2 block of pixels whose texture coordinates step by more than the
// whole texture from one pixel to the next (a nearly edge-on surface far
// off, or coordinates extrapolated beside such a triangle, as multisampling
// does at its edges: enormous, or not numbers at all) sees the texture's
// average, its last mipmap level, at one coordinate. llvmpipe's anisotropic
// filter would walk such a footprint texel by texel: one block of the brain
// waves, drawn with 4 samples a pixel, once took half a minute.
vec4 sample_texture(vec2 st)
{
    vec2 dx = dFdx(st), dy = dFdy(st);
    bool whole = !(max(dot(dx, dx), dot(dy, dy)) <= 1.0);
    return texture2D(texture, whole ? vec2(0.5) : st, whole ? 16.0 : 0.0);
}

void main()
{
    gl_FragColor = sample_texture(gl_TexCoord[0].st) * gl_Color;
}
