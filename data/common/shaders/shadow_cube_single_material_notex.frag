#version 120
#extension GL_EXT_gpu_shader4 : require
// Light pass of a shadowed draw, untextured, added onto the ambient pass:
// fixed-function light 0 (the drawing applies the current light there) lit
// per pixel with the material, its diffuse and specular terms darkened by the
// cube shadow map; the light's own ambient term is never shadowed.
//
// The shadow map holds, per cube face, the window depth of the nearest
// surface as seen through light_projection_matrix by a view looking down the
// face's axis. The point's depth for the same face is the projection of the
// distance along its major axis; the cube map's compare mode (less-or-equal)
// then tells whether the point is the nearest surface. The distance is pulled
// in by a small fraction so that a surface does not shadow itself.
// "shadow" is the cube map's unit (0).
//
// With "with_ambient" set the pass is also the draw's ambient pass (the
// drawing does that for the first light when every object is opaque): the
// ambient pass's colour, emission plus global ambient times the material's
// ambient, is added, and a back face (the drawing culls them then)
// would get that colour alone, as the separate passes gave it.

uniform samplerCubeShadow shadow;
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
    vec3 colour = gl_FrontLightProduct[0].ambient.rgb
                + visible * max(nl, 0.0) * gl_FrontLightProduct[0].diffuse.rgb;
    if (nl > 0.0) {
        float nh = max(dot(n, normalize(l + v)), 1e-6);
        colour += visible * pow(nh, gl_FrontMaterial.shininess)
                * gl_FrontLightProduct[0].specular.rgb;
    }
    vec3 lit = attenuation * colour;
    if (with_ambient)
        lit = gl_FrontLightModelProduct.sceneColor.rgb + (gl_FrontFacing ? lit : vec3(0.0));
    gl_FragColor = vec4(lit, gl_FrontMaterial.diffuse.a);
}
