#version 120
// Ambient pass of a shadowed draw, untextured: the light that reaches every
// surface whatever the shadows, that is the material's emission plus the
// scene's global ambient times the material's ambient colour. Each light's
// own ambient term is added by its light pass.

void main()
{
    gl_FragColor = vec4(gl_FrontLightModelProduct.sceneColor.rgb, gl_FrontMaterial.diffuse.a);
}
