#version 120
// Flying blocks: each block arrives as four identical vertices at its
// centre, with texture coordinates (0.5 (sin a + 1), 0), (0.5 (cos a + 1), 0),
// (0.5 (cos a + 1), 1), (0.5 (sin a + 1), 1) for its spin angle a.
// Spread sideways by (s - 0.5) * sqrt(2) and upwards by t - 0.5, these are
// the corners of the front face of a block spinning about its vertical axis,
// turned by a + 45 degrees: the face's width is cos(a + 45 degrees) and its
// centre swings by sin(a + 45 degrees) / 2, and at a = -45 degrees it is a
// full square. The corners are spread along the viewer's right and up axes
// (in model space, taken from the model-view matrix by the caller), so the
// face is a camera-facing square of edge `size` that turns with the angle.

uniform vec3 right;
uniform vec3 up;
uniform float size;

void main()
{
    vec2 corner = vec2((gl_MultiTexCoord0.s - 0.5) * 1.4142136, gl_MultiTexCoord0.t - 0.5);
    vec3 position = gl_Vertex.xyz + (right * corner.x + up * corner.y) * size;
    gl_FrontColor = gl_Color;
    gl_BackColor = gl_Color;
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_Position = gl_ModelViewProjectionMatrix * vec4(position, 1.0);
}
