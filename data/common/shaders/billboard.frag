#version 120
// Camera-facing sprites: the sprite image on unit 0 times the current
// colour; fully transparent texels are dropped so that they leave the depth
// buffer untouched.

uniform sampler2D texture;

void main()
{
    vec4 colour = texture2D(texture, gl_TexCoord[0].st) * gl_Color;
    if (colour.a < 0.004)
        discard;
    gl_FragColor = colour;
}
