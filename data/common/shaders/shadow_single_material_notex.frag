#version 120
// Light pass with a single 2D shadow map, untextured, added onto an ambient
// pass: fixed-function light 0 lit per pixel with the material, diffuse and
// specular darkened where the depth texture on unit "shadow" (compare mode
// on, less-or-equal) holds a nearer surface; outside the light's frustum
// the surface counts as lit. The light's ambient term is never shadowed.

uniform sampler2DShadow shadow;

varying vec3 eye_position;
varying vec3 eye_normal;
varying vec4 light_clip_position;

// Window depth offset against self-shadowing.
const float SHADOW_BIAS = 0.0005;

float light_visibility()
{
    vec4 c = light_clip_position;
    // Clip space to texture space: (xyz / w) * 0.5 + 0.5, kept projective.
    vec4 coord = vec4(0.5 * (c.xyz + c.w) - vec3(0.0, 0.0, SHADOW_BIAS * c.w), c.w);
    float lit = shadow2DProj(shadow, coord).r;
    bool outside = c.w <= 0.0 || any(greaterThan(abs(c.xyz), vec3(c.w)));
    return outside ? 1.0 : lit;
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
    gl_FragColor = vec4(attenuation * colour, gl_FrontMaterial.diffuse.a);
}
