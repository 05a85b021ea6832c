#version 120
#extension GL_EXT_gpu_shader4 : require
// Light pass of a shadowed draw, textured, added onto the ambient pass:
// fixed-function light 0 lit per pixel with the material, diffuse and
// specular darkened by the cube shadow map, ambient and diffuse modulated by
// the texture, specular added after it. "shadow" is the cube map's unit (0),
// "texture" the colour texture's unit (1: unit 0 holds the cube map).
// The shadow test is the one of the untextured light pass: the point's
// depth along its major axis, projected as the face's view projected it,
// pulled in slightly against self-shadowing, compared by the cube map.
//
// With "with_ambient" set the pass is also the draw's ambient pass (the
// drawing does that for the first light when every object is opaque): the
// ambient pass's colour, emission plus global ambient times the material's
// ambient, modulated by the same texel, is added, and a back face (the drawing
// culls them then) would get that colour alone, as the separate passes
// gave it.

uniform samplerCubeShadow shadow;
uniform sampler2D texture;
uniform mat4 light_projection_matrix;
uniform bool with_ambient;

varying vec3 eye_position;
varying vec3 eye_normal;
varying vec3 light_position;

const float SHADOW_PULL_IN = 0.997;

float light_visibility()
{
    vec3 a = abs(light_position);
    float major = max(a.x, max(a.y, a.z)) * SHADOW_PULL_IN;
    vec4 clip = light_projection_matrix * vec4(0.0, 0.0, -major, 1.0);
    float depth = 0.5 * clip.z / clip.w + 0.5;
    return shadowCube(shadow, vec4(light_position, depth)).r;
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

    vec4 position = gl_LightSource[0].position;
    vec3 l;
    float attenuation = 1.0;
    if (position.w == 0.0) {
        l = normalize(position.xyz);
    } else {
        vec3 to_light = position.xyz / position.w - eye_position;
        float d = length(to_light);
        l = to_light / max(d, 1e-6);
        attenuation = 1.0 / (gl_LightSource[0].constantAttenuation
                             + gl_LightSource[0].linearAttenuation * d
                             + gl_LightSource[0].quadraticAttenuation * d * d);
        if (gl_LightSource[0].spotCutoff <= 90.0) {
            float c = dot(-l, normalize(gl_LightSource[0].spotDirection));
            attenuation *= c >= gl_LightSource[0].spotCosCutoff
                ? pow(max(c, 1e-6), gl_LightSource[0].spotExponent) : 0.0;
        }
    }

    float nl = dot(n, l);
    float visible = light_visibility();
    vec4 texel = sample_texture(gl_TexCoord[0].st);
    vec3 colour = (gl_FrontLightProduct[0].ambient.rgb
                   + visible * max(nl, 0.0) * gl_FrontLightProduct[0].diffuse.rgb) * texel.rgb;
    if (nl > 0.0) {
        float nh = max(dot(n, normalize(l + v)), 1e-6);
        colour += visible * pow(nh, gl_FrontMaterial.shininess)
                * gl_FrontLightProduct[0].specular.rgb;
    }
    vec3 lit = attenuation * colour;
    if (with_ambient)
        lit = gl_FrontLightModelProduct.sceneColor.rgb * texel.rgb
            + (gl_FrontFacing ? lit : vec3(0.0));
    gl_FragColor = vec4(lit, gl_FrontMaterial.diffuse.a * texel.a);
}
