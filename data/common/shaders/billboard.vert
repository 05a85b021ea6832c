#version 120
// Camera-facing sprites: every vertex of a sprite's quad carries the
// sprite's centre as its position and its corner (0..1 in s and t) as its
// texture coordinate. The corner is spread in eye space, so the square of
// edge `size` always faces the viewer whatever the model-view rotation.

uniform float size;

void main()
{
    vec2 corner = gl_MultiTexCoord0.st;
    vec4 centre = gl_ModelViewMatrix * gl_Vertex;
    vec4 eye = centre + vec4((corner - 0.5) * size * centre.w, 0.0, 0.0);
    gl_FrontColor = gl_Color;
    gl_BackColor = gl_Color;
    gl_TexCoord[0] = vec4(corner, 0.0, 1.0);
    gl_Position = gl_ProjectionMatrix * eye;
}
