#version 120
// Mosaic: the picture on unit 0 cut into blocks, each filled with the colour
// at its centre, modulated by the current colour.
// blocks: number of blocks across and up; a component below 1 leaves that
// direction unblocked (so the unset uniform shows the plain picture).

uniform sampler2D texture;
uniform vec2 blocks;

void main()
{
    vec2 uv = gl_TexCoord[0].st;
    if (blocks.x >= 1.0)
        uv.x = (floor(uv.x * blocks.x) + 0.5) / blocks.x;
    if (blocks.y >= 1.0)
        uv.y = (floor(uv.y * blocks.y) + 0.5) / blocks.y;
    gl_FragColor = texture2D(texture, uv) * gl_Color;
}
