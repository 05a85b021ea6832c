#version 120
// Flying blocks: the block in the current colour, its top and bottom edges
// (a twelfth of the edge each, t being 0..1 up the square) a quarter of the
// way to white, so that blocks overlapping in the picture stay apart.

void main()
{
    float t = gl_TexCoord[0].t;
    float rim = 1.0 - step(1.0 / 12.0, min(t, 1.0 - t));
    gl_FragColor = vec4(mix(gl_Color.rgb, vec3(1.0), 0.25 * rim), gl_Color.a);
}
