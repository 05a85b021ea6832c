#version 120
// Untextured material lit per pixel by fixed-function light 0 only, with
// the full fixed-function model (emission, scene ambient, ambient, diffuse,
// specular with the material's shininess, attenuation, spot cone).
// Two-sided: a back face is lit with its normal turned towards the viewer.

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

void main()
{
    vec3 n = normalize(eye_normal);
    if (!gl_FrontFacing)
        n = -n;
    vec3 v = normalize(-eye_position);
    vec3 ambient = vec3(0.0);
    vec3 diffuse = vec3(0.0);
    vec3 specular = vec3(0.0);
    add_light(0, eye_position, n, v, ambient, diffuse, specular);

    vec3 colour = gl_FrontLightModelProduct.sceneColor.rgb
                + ambient * gl_FrontMaterial.ambient.rgb
                + diffuse * gl_FrontMaterial.diffuse.rgb
                + specular * gl_FrontMaterial.specular.rgb;
    gl_FragColor = vec4(colour, gl_FrontMaterial.diffuse.a);
}
