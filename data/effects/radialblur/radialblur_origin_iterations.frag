#version 120
// Radial blur, iterations mode: each pixel averages `iterations` samples of
// the picture on unit 0, each the previous one moved towards the blur centre
// by the fraction `factor` of its distance (factor 0.02 with 8 iterations
// streaks about 15 % of the way in). Modulated by the current colour, alpha
// included, since it is added onto the picture (blend one, one).
// RadialBlurParams: x, y the centre in texture coordinates; z the factor;
// w the number of iterations (1 to 256; below 1 counts as 1).

uniform sampler2D texture;
uniform vec4 RadialBlurParams;

const int MAX_ITERATIONS = 256;

void main()
{
    vec2 centre = RadialBlurParams.xy;
    vec2 offset = gl_TexCoord[0].st - centre;
    int iterations = int(clamp(RadialBlurParams.w, 1.0, float(MAX_ITERATIONS)));
    float keep = 1.0 - RadialBlurParams.z;
    float scale = 1.0;
    vec4 sum = vec4(0.0);
    for (int i = 0; i < MAX_ITERATIONS; ++i) {
        if (i >= iterations)
            break;
        sum += texture2D(texture, centre + offset * scale);
        scale *= keep;
    }
    vec4 blur = sum / float(iterations);
    gl_FragColor = vec4(blur.rgb * gl_Color.rgb * gl_Color.a, blur.a * gl_Color.a);
}
