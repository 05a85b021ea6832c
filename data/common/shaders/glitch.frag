#version 120
// Digital glitch on the picture on unit 0: bands of rows jump sideways, the
// colour channels split apart and some bands flip to their negative, the
// pattern changing a few times a second. Modulated by the current colour.
// time: seconds (or beats) driving the pattern; strength: 0 (the unset
// value: the plain picture) to 1 (heavy).

uniform sampler2D texture;
uniform float time;
uniform float strength;

float hash(vec2 p)
{
    return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453);
}

void main()
{
    vec2 uv = gl_TexCoord[0].st;
    float frame = floor(time * 12.0);
    float band = floor(uv.y * 24.0);
    float r = hash(vec2(band, frame));
    // Only some bands are hit, more of them the stronger the glitch.
    float hit = step(1.0 - 0.6 * strength, r);
    float shift = (hash(vec2(frame, band + 7.0)) - 0.5) * 0.2 * strength * hit;
    float split = 0.01 * strength * (0.5 + hit);

    vec2 p = vec2(uv.x + shift, uv.y);
    vec4 colour;
    colour.r = texture2D(texture, p + vec2(split, 0.0)).r;
    colour.g = texture2D(texture, p).g;
    colour.b = texture2D(texture, p - vec2(split, 0.0)).b;
    colour.a = texture2D(texture, p).a;
    if (hit > 0.0 && hash(vec2(band * 3.0, frame + 1.0)) < 0.15 * strength)
        colour.rgb = vec3(1.0) - colour.rgb;
    gl_FragColor = colour * gl_Color;
}
