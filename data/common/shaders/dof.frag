#version 120
// Depth of field: the picture on unit "texture" gathered over a disc whose
// radius grows with the distance of the pixel's depth (unit "depth_map",
// window depth 0..1) from the focus depth, modulated by the current colour.
// focus_depth: window depth in focus; focus_range: depth distance at which
// the blur is full; max_radius: full blur radius in texture coordinates
// (0, the unset value, disables the blur).

uniform sampler2D texture;
uniform sampler2D depth_map;
uniform float focus_depth;
uniform float focus_range;
uniform float max_radius;

// Twelve points of a Poisson disc of radius 1.
const int TAPS = 12;
vec2 tap(int i)
{
    if (i == 0) return vec2(-0.326, -0.406);
    if (i == 1) return vec2(-0.840, -0.074);
    if (i == 2) return vec2(-0.696, 0.457);
    if (i == 3) return vec2(-0.203, 0.621);
    if (i == 4) return vec2(0.962, -0.195);
    if (i == 5) return vec2(0.473, -0.480);
    if (i == 6) return vec2(0.519, 0.767);
    if (i == 7) return vec2(0.185, -0.893);
    if (i == 8) return vec2(0.507, 0.064);
    if (i == 9) return vec2(0.896, 0.412);
    if (i == 10) return vec2(-0.322, -0.933);
    return vec2(-0.792, -0.598);
}

void main()
{
    vec2 uv = gl_TexCoord[0].st;
    float depth = texture2D(depth_map, uv).r;
    float blur = clamp(abs(depth - focus_depth) / max(focus_range, 1e-6), 0.0, 1.0);
    float radius = blur * max_radius;

    vec4 sum = texture2D(texture, uv);
    float weight = 1.0;
    for (int i = 0; i < TAPS; ++i) {
        vec2 p = uv + tap(i) * radius;
        // A sharp foreground pixel does not bleed into the blurred ones
        // behind it: taps in better focus than this pixel count less.
        float tap_blur = clamp(abs(texture2D(depth_map, p).r - focus_depth)
                               / max(focus_range, 1e-6), 0.0, 1.0);
        float w = mix(0.25, 1.0, tap_blur);
        sum += texture2D(texture, p) * w;
        weight += w;
    }
    gl_FragColor = sum / weight * gl_Color;
}
