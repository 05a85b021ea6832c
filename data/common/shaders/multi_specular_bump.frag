#version 120
// Normal-mapped lighting with highlights: all eight fixed-function lights
// with the full material (ambient, diffuse, specular with the material's
// shininess) on the normal-mapped surface; the colour texture modulates the
// lit colour and the highlights are added after it. Two-sided.
// "texture" is the colour texture's unit, "normal_map" the unit of a
// tangent-space normal map (0..1 per channel, z out of the surface) read with
// the same coordinates; the owner sets both (the normal map usually on 1).
// Lights are told apart by colour, not by their enable switch, which GLSL
// cannot see: the per-frame state reset leaves every unused light black.

uniform sampler2D texture;
uniform sampler2D normal_map;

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

// Normal-map frame from the screen-space derivatives of the position and
// the texture coordinates, so that no tangent attribute is needed: columns
// are the directions of growing s and t and the surface normal n.
mat3 tangent_frame(vec3 n, vec3 p, vec2 uv)
{
    vec3 dp1 = dFdx(p);
    vec3 dp2 = dFdy(p);
    vec2 duv1 = dFdx(uv);
    vec2 duv2 = dFdy(uv);
    vec3 dp2_perp = cross(dp2, n);
    vec3 dp1_perp = cross(n, dp1);
    vec3 t = dp2_perp * duv1.x + dp1_perp * duv2.x;
    vec3 b = dp2_perp * duv1.y + dp1_perp * duv2.y;
    float scale = inversesqrt(max(max(dot(t, t), dot(b, b)), 1e-20));
    return mat3(t * scale, b * scale, n);
}

void main()
{
    vec3 n = normalize(eye_normal);
    if (!gl_FrontFacing)
        n = -n;
    vec3 bump = texture2D(normal_map, gl_TexCoord[0].st).xyz * 2.0 - 1.0;
    n = normalize(tangent_frame(n, eye_position, gl_TexCoord[0].st) * bump);
    vec3 v = normalize(-eye_position);
    vec3 ambient = vec3(0.0);
    vec3 diffuse = vec3(0.0);
    vec3 specular = vec3(0.0);
    for (int i = 0; i < 8; ++i)
        add_light(i, eye_position, n, v, ambient, diffuse, specular);

    vec4 texel = texture2D(texture, gl_TexCoord[0].st);
    vec3 lit = gl_FrontLightModelProduct.sceneColor.rgb
             + ambient * gl_FrontMaterial.ambient.rgb
             + diffuse * gl_FrontMaterial.diffuse.rgb;
    vec3 colour = lit * texel.rgb + specular * gl_FrontMaterial.specular.rgb;
    gl_FragColor = vec4(colour, gl_FrontMaterial.diffuse.a * texel.a);
}
