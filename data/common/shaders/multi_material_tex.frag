#version 120
// Textured material lit per pixel by all eight fixed-function lights: the
// lit colour (emission, ambient and diffuse) is modulated by the texture as
// in fixed-function GL_MODULATE, the specular sum is added afterwards
// (separate specular colour). Lights are told apart by colour: the per-frame
// state reset leaves every unused light black. "texture" is the colour
// texture's unit (0 unless set).

uniform sampler2D texture;

// The number of lights, counted back from light 7, that the drawing knows
// to be black (it applied fewer): the loop ends before them instead of
// testing each, which a software renderer pays for per pixel. 0 (unset)
// visits all eight.
uniform int unused_lights;

varying vec3 eye_position;
varying vec3 eye_normal;

void add_light(int i, vec3 p, vec3 n, vec3 v,
               inout vec3 ambient, inout vec3 diffuse, inout vec3 specular)
{
    vec3 colours = gl_LightSource[i].ambient.rgb + gl_LightSource[i].diffuse.rgb
                 + gl_LightSource[i].specular.rgb;
    if (dot(colours, vec3(1.0)) <= 0.0)
        return;
    vec4 position = gl_LightSource[i].position;
    vec3 l;
    float attenuation = 1.0;
    if (position.w == 0.0) {
        l = normalize(position.xyz);
    } else {
        vec3 to_light = position.xyz / position.w - p;
        float d = length(to_light);
        l = to_light / max(d, 1e-6);
        attenuation = 1.0 / (gl_LightSource[i].constantAttenuation
                             + gl_LightSource[i].linearAttenuation * d
                             + gl_LightSource[i].quadraticAttenuation * d * d);
        if (gl_LightSource[i].spotCutoff <= 90.0) {
            float c = dot(-l, normalize(gl_LightSource[i].spotDirection));
            attenuation *= c >= gl_LightSource[i].spotCosCutoff
                ? pow(max(c, 1e-6), gl_LightSource[i].spotExponent) : 0.0;
        }
    }
    float nl = dot(n, l);
    ambient += attenuation * gl_LightSource[i].ambient.rgb;
    diffuse += attenuation * max(nl, 0.0) * gl_LightSource[i].diffuse.rgb;
    if (nl > 0.0) {
        float nh = max(dot(n, normalize(l + v)), 1e-6);
        specular += attenuation * pow(nh, gl_FrontMaterial.shininess)
                  * gl_LightSource[i].specular.rgb;
    }
}

// A 2x2 block of pixels whose texture coordinates step by more than the
// whole texture from one pixel to the next (a nearly edge-on surface far
// off, or coordinates extrapolated beside such a triangle: enormous, or not
// numbers at all) sees the texture's average, its last mipmap level, at one
// coordinate. llvmpipe's anisotropic filter would walk such a footprint
// texel by texel, up to seconds for one block.
vec4 sample_texture(vec2 st)
{
    vec2 dx = dFdx(st), dy = dFdy(st);
    bool whole = !(max(dot(dx, dx), dot(dy, dy)) <= 1.0);
    return texture2D(texture, whole ? vec2(0.5) : st, whole ? 16.0 : 0.0);
}

void main()
{
    vec3 n = normalize(eye_normal);
    if (!gl_FrontFacing)
        n = -n;
    vec3 v = normalize(-eye_position);
    vec3 ambient = vec3(0.0);
    vec3 diffuse = vec3(0.0);
    vec3 specular = vec3(0.0);
    for (int i = 0; i < 8; ++i) {
        if (i >= 8 - unused_lights)
            break;
        add_light(i, eye_position, n, v, ambient, diffuse, specular);
    }

    vec4 texel = sample_texture(gl_TexCoord[0].st);
    vec3 lit = gl_FrontLightModelProduct.sceneColor.rgb
             + ambient * gl_FrontMaterial.ambient.rgb
             + diffuse * gl_FrontMaterial.diffuse.rgb;
    vec3 colour = lit * texel.rgb + specular * gl_FrontMaterial.specular.rgb;
    gl_FragColor = vec4(colour, gl_FrontMaterial.diffuse.a * texel.a);
}
