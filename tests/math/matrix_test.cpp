// The matrix library: short cuts against the general formulas, the special
// values of inverse, divide, transform and blend, and the view and
// projection builders.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "util/matrix/matrix.h"

namespace {

// The textbook product, no short cuts.
Matrix4 general_product(const Matrix4& a, const Matrix4& b) {
    // A Matrix4 is stored column by column, so row r of column c is element 4 * c + r. With r = 1
    // and c = 2, out[9] becomes a[1]*b[8] + a[5]*b[9] + a[9]*b[10] + a[13]*b[11].
    Matrix4 out;
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 4; r++) {
            // Float sums depend on the order of the additions. The product test compares with
            // EXPECT_EQ, so a change of order here can make it fail over rounding alone.
            float sum = 0.0f;
            for (int k = 0; k < 4; k++) sum += a[4 * k + r] * b[4 * c + k];
            out[4 * c + r] = sum;
        }
    return out;
}

// All 16 elements are drawn even for an affine matrix, so each call takes the same share of the
// random sequence whatever its kind.
Matrix4 random_matrix(std::mt19937& rng, bool affine) {
    std::uniform_real_distribution<float> dist(-3.0f, 3.0f);
    Matrix4 m;
    for (int i = 0; i < 16; i++) m[i] = dist(rng);
    if (affine) {
        // Elements 3, 7, 11 and 15 are the bottom row; 0 0 0 1 there is what makes the matrix
        // affine.
        m[3] = m[7] = m[11] = 0.0f;
        m[15] = 1.0f;
    }
    return m;
}

// Exact comparison: 0 and -0 count as equal, while a NaN on either side fails.
void expect_matrix_eq(const Matrix4& expected, const Matrix4& actual) {
    for (int i = 0; i < 16; i++) EXPECT_EQ(expected[i], actual[i]) << "index " << i;
}

void expect_matrix_near(const Matrix4& expected, const Matrix4& actual, float tolerance) {
    for (int i = 0; i < 16; i++) EXPECT_NEAR(expected[i], actual[i], tolerance) << "index " << i;
}

}  // namespace

TEST(Matrix, NewMatrixIsIdentityAndSetIsColumnByColumn) {
    Matrix4 m;
    // The multiples of 5 (0, 5, 10 and 15) are the diagonal.
    for (int i = 0; i < 16; i++) EXPECT_EQ(m[i], (i % 5 == 0) ? 1.0f : 0.0f);
    mat_set(m, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    for (int i = 0; i < 16; i++) EXPECT_EQ(m[i], (float)i);
    EXPECT_FALSE(mat_is_affine(m));
    mat_identity(m);
    EXPECT_TRUE(mat_is_affine(m));
    // NaN equals nothing, not even itself, so a corner that holds it must not pass for the 1 of an
    // affine matrix.
    m[15] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(mat_is_affine(m));
}

TEST(Matrix, ShortCutsGiveTheGeneralProduct) {
    std::mt19937 rng(7);
    for (int kind = 0; kind < 4; kind++) {
        for (int n = 0; n < 50; n++) {
            // Bit 0 of kind makes a affine and bit 1 makes b affine, so the four kinds cover
            // neither, a only, b only and both.
            const Matrix4 a = random_matrix(rng, kind & 1);
            const Matrix4 b = random_matrix(rng, kind & 2);
            Matrix4 out;
            mat_multiply(a, b, out);
            expect_matrix_eq(general_product(a, b), out);
        }
    }
}

TEST(Matrix, AffineProductKeepsExactBottomRowWithInfinities) {
    const float inf = std::numeric_limits<float>::infinity();
    Matrix4 a, b;
    // Both matrices keep the bottom row 0 0 0 1, so the product is affine too. The general out[7]
    // contains a[7] * b[5] = 0 * infinity, which is the NaN the short cut must avoid.
    a[12] = -inf;
    b[5] = inf;
    b[13] = 2.0f;
    Matrix4 out;
    mat_multiply(a, b, out);
    EXPECT_EQ(out[3], 0.0f);
    EXPECT_EQ(out[7], 0.0f);
    EXPECT_EQ(out[11], 0.0f);
    EXPECT_EQ(out[15], 1.0f);
    EXPECT_EQ(out[5], inf);
    EXPECT_EQ(out[12], -inf);
    EXPECT_EQ(out[13], 2.0f);
    // The general formula gives NaN there (0 times infinity).
    EXPECT_TRUE(std::isnan(general_product(a, b)[7]));
}

TEST(Matrix, InverseSpecialDeterminants) {
    Matrix4 zero;
    for (int i = 0; i < 16; i++) zero[i] = 0.0f;
    Matrix4 out;
    // Filled with nines first, so the identity expected for a zero determinant can only come from
    // mat_inverse writing every element.
    mat_set(out, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9);
    mat_inverse(zero, out);
    expect_matrix_eq(Matrix4(), out);

    // Determinant exactly 1: the inverse is the adjugate, with no division.
    Matrix4 unimodular;
    // The upper left block has rows 2 1 and 1 1, so the determinant is 2 * 1 - 1 * 1 = 1. Its
    // inverse has rows 1 -1 and -1 2, and takes the translation (3, -4, 5) to (7, -11, 5), negated
    // in the last column below.
    mat_set(unimodular, 2, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 3, -4, 5, 1);
    mat_inverse(unimodular, out);
    Matrix4 expected;
    mat_set(expected, 1, -1, 0, 0, -1, 2, 0, 0, 0, 0, 1, 0, -7, 11, -5, 1);
    expect_matrix_eq(expected, out);

    // A scale by powers of two inverts exactly.
    Matrix4 scale;
    mat_set(scale, 2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 0, 0, 0, 1);
    mat_inverse(scale, out);
    mat_set(expected, 0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.125f, 0, 0, 0, 0, 1);
    expect_matrix_eq(expected, out);
}

TEST(Matrix, InverseOfGeneralMatrices) {
    std::mt19937 rng(11);
    for (int n = 0; n < 50; n++) {
        const Matrix4 m = random_matrix(rng, n % 2 == 0);
        Matrix4 inv, product;
        mat_inverse(m, inv);
        mat_multiply(m, inv, product);
        // The tolerance is wide because the random matrices may come close to singular, where
        // rounding errors in the inverse grow.
        expect_matrix_near(Matrix4(), product, 2e-3f);
    }
}

TEST(Matrix, ScaleDivideTranspose) {
    Matrix4 src, dst;
    mat_set(src, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    // A divisor of 0 copies the matrix unchanged instead of filling it with infinities.
    mat_divide(src, dst, 0.0f);
    expect_matrix_eq(src, dst);
    mat_divide(src, dst, 1.0f);
    expect_matrix_eq(src, dst);
    mat_divide(src, dst, 4.0f);
    // Quarters of small whole numbers are exact in a float, so no tolerance is needed.
    for (int i = 0; i < 16; i++) EXPECT_EQ(dst[i], (i + 1) * 0.25f);
    mat_scale(src, dst, -2.0f);
    for (int i = 0; i < 16; i++) EXPECT_EQ(dst[i], (i + 1) * -2.0f);
    mat_transpose(src, dst);
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) EXPECT_EQ(dst[4 * c + r], src[4 * r + c]);
}

TEST(Matrix, TransformAndTransformPoint) {
    Matrix4 affine;
    mat_set(affine, 1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 3, 0, 10, 20, 30, 1);
    // With w = 0 the translation (10, 20, 30) drops out and only the scale acts.
    Vector4 direction{1, 1, 1, 0}, out;
    mat_transform(affine, direction, out);
    EXPECT_EQ(out.x, 1.0f);
    EXPECT_EQ(out.y, 2.0f);
    EXPECT_EQ(out.z, 3.0f);
    EXPECT_EQ(out.w, 0.0f);

    Matrix4 projective = affine;
    projective[3] = 1.0f;  // w' = x + 1
    // mat_transform leaves w undivided: x = 1 + 10 = 11 and w = 1 + 1 = 2.
    mat_transform(projective, Vector4{1, 1, 1, 1}, out);
    EXPECT_EQ(out.x, 11.0f);
    EXPECT_EQ(out.w, 2.0f);

    // The point's own w is ignored and the result divided by the new w.
    Vector4 p{1, 1, 1, 7};
    // Taken with w = 1, the point becomes (11, 22, 33, 2) and is then divided by 2. Had its w of 7
    // been used, x would start as 1 + 70 = 71.
    mat_transform_point(projective, p);
    EXPECT_EQ(p.x, 5.5f);
    EXPECT_EQ(p.y, 11.0f);
    EXPECT_EQ(p.z, 16.5f);
    EXPECT_EQ(p.w, 1.0f);
}

TEST(Matrix, BlendEndsAreExact) {
    Matrix4 a, b, out;
    mat_set(a, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.1f, 1.2f, 1.3f, 1.4f,
            1.5f, 1.6f, 1.7f);
    mat_set(b, -3.3f, 7.1f, 0, 2, 5, 8.8f, 1e-3f, 4, 6, 7, 8, 9, 10, 11, 12, 13);
    // The factor is the weight of a, so 1 gives a and 0 gives b. A blend computed as b + t * (a -
    // b) can miss a by a rounding error at t = 1, which the exact comparison would catch.
    mat_blend(a, b, out, 1.0f);
    expect_matrix_eq(a, out);
    mat_blend(a, b, out, 0.0f);
    expect_matrix_eq(b, out);
    mat_blend(a, b, out, 0.25f);
    for (int i = 0; i < 16; i++) EXPECT_FLOAT_EQ(out[i], 0.25f * a[i] + 0.75f * b[i]);
}

TEST(Matrix, LookAt) {
    Matrix4 m;
    // The arguments are eye, centre and up. An eye at the origin looking down -z with y up already
    // is the view space, hence the identity.
    mat_look_at(m, 0, 0, 0, 0, 0, -1, 0, 1, 0);
    expect_matrix_eq(Matrix4(), m);

    // Looking from (0, -10, 0) at the origin, z up: the eye goes to the
    // origin and the centre onto the negative z axis.
    mat_identity(m);
    mat_look_at(m, 0, -10, 0, 0, 0, 0, 0, 0, 1);
    // The third point lies 5 above the centre along the up direction, so it must come out at y =
    // 5.
    Vector4 eye{0, -10, 0, 1}, centre{0, 0, 0, 1}, above{0, 0, 5, 1};
    mat_transform_point(m, eye);
    mat_transform_point(m, centre);
    mat_transform_point(m, above);
    EXPECT_NEAR(eye.x, 0, 1e-6);
    EXPECT_NEAR(eye.y, 0, 1e-6);
    EXPECT_NEAR(eye.z, 0, 1e-6);
    EXPECT_NEAR(centre.x, 0, 1e-6);
    EXPECT_NEAR(centre.y, 0, 1e-6);
    EXPECT_NEAR(centre.z, -10, 1e-5);
    EXPECT_NEAR(above.y, 5, 1e-5);
}

TEST(Matrix, CubeProjection) {
    Matrix4 out;
    mat_cube_projection(out, 1.0f, 1000.0f);
    // With near 1 and far 1000 these are -(far + near) / (far - near) and -2 * far * near / (far -
    // near).
    EXPECT_FLOAT_EQ(out[10], -1001.0f / 999.0f);
    EXPECT_FLOAT_EQ(out[14], -2000.0f / 999.0f);
    EXPECT_EQ(out[11], -1.0f);
    EXPECT_NEAR(out[0], 1.0f, 1e-6);
    EXPECT_NEAR(out[5], 1.0f, 1e-6);
    EXPECT_LT(out[0], 1.0f);  // tan of the single-precision pi/4 is above 1
    // Element 15 starts as 1 in a new matrix, so the builder must clear it.
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13, 15}) EXPECT_EQ(out[i], 0.0f) << "index " << i;
}

TEST(Matrix, RoundTwoDecimals) {
    struct Case {
        float in;
        double out;
    };
    // 0.125 is exact in binary, a true tie, and goes up to 0.13. The results are compared as
    // doubles: -1.23 rounded to a float would fail.
    const Case cases[] = {{120.004f, 120.0}, {119.995f, 120.0}, {0.125f, 0.13}, {-1.234f, -1.23},
                          {99.999f, 100.0}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(round_2_decimals(c.in), c.out) << c.in;
}

TEST(Matrix, ProjectBoxBoundsTheCornersOrRefusesBehindTheEye) {
    // A perspective projection looking down -z (w = -z), and a shift of the
    // box by 4 along -z in front of it.
    Matrix4 projection;
    mat_set(projection, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, -1, 0, 0, -0.2f, 0);
    Matrix4 shift;
    shift[14] = -4;
    Matrix4 perspective;
    // The shift is applied first, then the projection. A corner at z = 1 moves to -3 and gets w =
    // 3; one at z = 4 gets w = 0, and one at z = 5 gets w = -1.
    mat_multiply(projection, shift, perspective);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        const Matrix4* clip;
        Vector4 box_min, box_max;
        bool bounded;
        // Least x, least y, greatest x, greatest y.
        float ndc[4];
    };
    const Matrix4 identity;
    const Case cases[] = {
        {"identity: the box's own x and y", &identity, {-0.5f, -0.25f, 0, 1}, {0.75f, 0.5f, 2, 1},
         true, {-0.5f, -0.25f, 0.75f, 0.5f}},
        // Depths 3 to 5: the nearer face (w = 3) gives the widest corners.
        {"perspective: the near corners reach furthest", &perspective, {-1, -2, -1, 1}, {3, 1, 1, 1},
         true, {-1.0f / 3, -2.0f / 3, 1.0f, 1.0f / 3}},
        {"a box reaching behind the eye", &perspective, {-1, -1, -1, 1}, {1, 1, 5, 1}, false, {}},
        {"a box touching the eye plane", &perspective, {-1, -1, -1, 1}, {1, 1, 4, 1}, false, {}},
        {"a corner that is not a number", &identity, {nan, 0, 0, 1}, {1, 1, 1, 1}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sevens show that a refused box leaves the caller's array untouched.
        float ndc[4] = {7, 7, 7, 7};
        EXPECT_EQ(mat_project_box(*c.clip, c.box_min, c.box_max, ndc), c.bounded);
        for (int k = 0; k < 4; k++) EXPECT_NEAR(ndc[k], c.bounded ? c.ndc[k] : 7.0f, 1e-6f) << k;
    }
}
