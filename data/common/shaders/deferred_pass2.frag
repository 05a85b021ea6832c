#version 120
// Deferred shading, lighting pass: lights every pixel of the geometry
// pass's targets (units "albedo_map", "normal_map", "position_map", laid out
// as the geometry pass writes them) with all eight fixed-function lights
// (positions in eye space, as applied with the camera's view loaded):
// scene ambient, per light ambient, diffuse and a white-tinted highlight
// with attenuation and spot cone. Background pixels are discarded.
// Lights are told apart by colour: the per-frame state reset leaves every
// unused light black.

uniform sampler2D albedo_map;
uniform sampler2D normal_map;
uniform sampler2D position_map;

void main()
{
    vec2 uv = gl_TexCoord[0].st;
    vec4 position = texture2D(position_map, uv);
    if (position.a < 0.5)
        discard;
    vec4 albedo = texture2D(albedo_map, uv);
    vec4 normal = texture2D(normal_map, uv);
    vec3 p = position.xyz;
    vec3 n = normalize(normal.xyz * 2.0 - 1.0);
    vec3 v = normalize(-p);
    float shininess = normal.a * 128.0;

    vec3 colour = gl_LightModel.ambient.rgb * albedo.rgb;
    for (int i = 0; i < 8; ++i) {
        vec3 colours = gl_LightSource[i].ambient.rgb + gl_LightSource[i].diffuse.rgb
                     + gl_LightSource[i].specular.rgb;
        if (dot(colours, vec3(1.0)) <= 0.0)
            continue;
        vec4 light = gl_LightSource[i].position;
        vec3 l;
        float attenuation = 1.0;
        if (light.w == 0.0) {
            l = normalize(light.xyz);
        } else {
            vec3 to_light = light.xyz / light.w - p;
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
        vec3 lit = gl_LightSource[i].ambient.rgb * albedo.rgb
                 + max(nl, 0.0) * gl_LightSource[i].diffuse.rgb * albedo.rgb;
        if (nl > 0.0) {
            float nh = max(dot(n, normalize(l + v)), 1e-6);
            lit += albedo.a * pow(nh, shininess) * gl_LightSource[i].specular.rgb;
        }
        colour += attenuation * lit;
    }
    gl_FragColor = vec4(colour, 1.0);
}
