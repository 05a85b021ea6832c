#version 120
// Zoom blur of the picture on unit 0: every pixel averages 16 samples on the
// line towards the centre, nearer samples weighing more, modulated by the
// current colour.
// RadialBlurParams: x, y the centre in texture coordinates; z the scale of
// the innermost sample (1: no blur, 0.8: streaks a fifth of the way to the
// centre); w the gain of the result (1: the picture's own brightness).

uniform sampler2D texture;
uniform vec4 RadialBlurParams;

const int SAMPLES = 16;

void main()
{
    vec2 centre = RadialBlurParams.xy;
    vec2 offset = gl_TexCoord[0].st - centre;
    vec4 sum = vec4(0.0);
    float total = 0.0;
    for (int i = 0; i < SAMPLES; ++i) {
        float t = float(i) / float(SAMPLES - 1);
        float w = 1.0 - 0.75 * t;
        sum += texture2D(texture, centre + offset * mix(1.0, RadialBlurParams.z, t)) * w;
        total += w;
    }
    gl_FragColor = sum / total * RadialBlurParams.w * gl_Color;
}
