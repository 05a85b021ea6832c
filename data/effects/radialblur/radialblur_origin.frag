#version 120
// Radial blur, intensity mode: each pixel gathers 16 samples of the picture
// on unit 0 along the line from the pixel towards the blur centre, down to
// the fraction `factor` of the pixel's distance, so bright parts stream out
// from the centre. Samples near the pixel weigh more. The result is scaled
// by the intensity and by the current colour, alpha included, since it is
// added onto the picture (blend one, one).
// RadialBlurParams: x, y the centre in texture coordinates; z the factor
// (1: no streak, 0.5: streaks half-way to the centre); w the intensity
// (1: the picture's own brightness).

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
        float w = 1.0 - 0.8 * t;
        sum += texture2D(texture, centre + offset * mix(1.0, RadialBlurParams.z, t)) * w;
        total += w;
    }
    vec4 blur = sum / total * RadialBlurParams.w;
    gl_FragColor = vec4(blur.rgb * gl_Color.rgb * gl_Color.a, blur.a * gl_Color.a);
}
