#version 120
// Unlit texturing: the texture on unit 0 modulated by the current colour,
// alpha included, whatever lights are switched on.

uniform sampler2D texture;

void main()
{
    gl_FragColor = texture2D(texture, gl_TexCoord[0].st) * gl_Color;
}
