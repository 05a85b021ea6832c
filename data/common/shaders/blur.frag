#version 120
// One direction of a separable Gaussian blur (9 taps, sigma about 1.7 steps)
// of the picture on unit 0, modulated by the current colour. Run once with a
// horizontal and once with a vertical step for a full blur.
// blur_step: offset between taps in texture coordinates, for example
// (1 / width, 0); zero gives the picture unblurred.

uniform sampler2D texture;
uniform vec2 blur_step;

void main()
{
    vec2 uv = gl_TexCoord[0].st;
    // Weights of offsets 0..4: binomial coefficients of row 12 without the
    // two outermost, normalised.
    const float w0 = 0.2270270;
    const float w1 = 0.1945946;
    const float w2 = 0.1216216;
    const float w3 = 0.0540541;
    const float w4 = 0.0162162;
    vec4 sum = texture2D(texture, uv) * w0;
    sum += (texture2D(texture, uv + blur_step) + texture2D(texture, uv - blur_step)) * w1;
    sum += (texture2D(texture, uv + 2.0 * blur_step) + texture2D(texture, uv - 2.0 * blur_step)) * w2;
    sum += (texture2D(texture, uv + 3.0 * blur_step) + texture2D(texture, uv - 3.0 * blur_step)) * w3;
    sum += (texture2D(texture, uv + 4.0 * blur_step) + texture2D(texture, uv - 4.0 * blur_step)) * w4;
    gl_FragColor = sum * gl_Color;
}
