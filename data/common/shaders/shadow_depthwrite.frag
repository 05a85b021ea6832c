#version 120
// Depth pass of a cube shadow map: only the depth attachment is kept (the
// draw buffer is none). The window depth is also written as grey, so that a
// colour target attached while inspecting a shadow map shows it.

void main()
{
    gl_FragColor = vec4(vec3(gl_FragCoord.z), 1.0);
}
