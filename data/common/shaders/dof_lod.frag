#version 120
// Cheap depth of field from the mipmaps: the picture on unit "texture" (with
// mipmaps) read at a level-of-detail bias that grows with the distance of the
// pixel's depth (unit "depth_map", window depth 0..1) from the focus depth,
// modulated by the current colour.
// focus_depth: window depth in focus; focus_range: depth distance at which
// the bias is full; max_lod: full bias in mipmap levels (0, the unset value,
// gives the sharp picture).

uniform sampler2D texture;
uniform sampler2D depth_map;
uniform float focus_depth;
uniform float focus_range;
uniform float max_lod;

void main()
{
    vec2 uv = gl_TexCoord[0].st;
    float depth = texture2D(depth_map, uv).r;
    float blur = clamp(abs(depth - focus_depth) / max(focus_range, 1e-6), 0.0, 1.0);
    gl_FragColor = texture2D(texture, uv, blur * max_lod) * gl_Color;
}
