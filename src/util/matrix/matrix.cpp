// Matrix and projection math (conventions in matrix.h).
#include "util/matrix/matrix.h"

#include <cmath>
#include <cstring>

// Does the 4x4 float matrix arithmetic that the larger operations build on. The exact test for a
// 0, 0, 0, 1 bottom row picks the short paths in mat_multiply and mat_transform, so a row that is
// off by rounding takes the general path. Rotation and viewing build a small matrix and multiply
// it onto the right of the caller's, the inverse goes through transpose and divide, and box
// projection sends corners through mat_transform. No state is kept between calls, so results
// depend only on the arguments and on the order in which callers chain the products.
bool mat_is_affine(const Matrix4& m) {
    return m[3] == 0.0f && m[7] == 0.0f && m[11] == 0.0f && m[15] == 1.0f;
}

void mat_identity(Matrix4& m) { m = Matrix4(); }

// The arguments arrive by value, so a caller may pass elements of m itself in a new order.
void mat_set(Matrix4& m, float m0, float m1, float m2, float m3, float m4, float m5, float m6,
             float m7, float m8, float m9, float m10, float m11, float m12, float m13, float m14,
             float m15) {
    const float values[16] = {m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15};
    memcpy(m.m, values, sizeof(values));
}

void mat_multiply(const Matrix4& a, const Matrix4& b, Matrix4& out) {
    const bool a_affine = mat_is_affine(a);
    const bool b_affine = mat_is_affine(b);
    if (a_affine && b_affine) {
        for (int c = 0; c < 3; c++)
            for (int r = 0; r < 3; r++)
                out[4 * c + r] = a[r] * b[4 * c] + a[4 + r] * b[4 * c + 1] + a[8 + r] * b[4 * c + 2];
        for (int r = 0; r < 3; r++)
            out[12 + r] = a[r] * b[12] + a[4 + r] * b[13] + a[8 + r] * b[14] + a[12 + r];
        // Written as constants, not computed: the result stays exactly affine, so later products
        // can take this path too.
        out[3] = out[7] = out[11] = 0.0f;
        out[15] = 1.0f;
    } else if (b_affine) {
        // a's bottom row is arbitrary here, so all four rows are needed; only the products with
        // b's 0s and 1 are left out.
        for (int c = 0; c < 3; c++)
            for (int r = 0; r < 4; r++)
                out[4 * c + r] = a[r] * b[4 * c] + a[4 + r] * b[4 * c + 1] + a[8 + r] * b[4 * c + 2];
        for (int r = 0; r < 4; r++)
            out[12 + r] = a[r] * b[12] + a[4 + r] * b[13] + a[8 + r] * b[14] + a[12 + r];
    } else if (a_affine) {
        for (int c = 0; c < 4; c++) {
            for (int r = 0; r < 3; r++)
                out[4 * c + r] = a[r] * b[4 * c] + a[4 + r] * b[4 * c + 1] +
                                 a[8 + r] * b[4 * c + 2] + a[12 + r] * b[4 * c + 3];
            // With a's bottom row at 0, 0, 0, 1, the result's bottom row is simply b's.
            out[4 * c + 3] = b[4 * c + 3];
        }
    } else {
        for (int c = 0; c < 4; c++)
            for (int r = 0; r < 4; r++)
                out[4 * c + r] = a[r] * b[4 * c] + a[4 + r] * b[4 * c + 1] +
                                 a[8 + r] * b[4 * c + 2] + a[12 + r] * b[4 * c + 3];
    }
}

// Index 15 is scaled too, so an affine src gives a non-affine dst unless s is 1. Points divided by
// w do not move, since s cancels.
void mat_scale(const Matrix4& src, Matrix4& dst, float s) {
    for (int i = 0; i < 16; i++) dst[i] = src[i] * s;
}

void mat_divide(const Matrix4& src, Matrix4& dst, float d) {
    if (d == 0.0f || d == 1.0f) {
        dst = src;
        return;
    }
    mat_scale(src, dst, 1.0f / d);
}

void mat_transform(const Matrix4& m, const Vector4& v, Vector4& out) {
    // The copies let out be the same object as v.
    const float x = v.x, y = v.y, z = v.z, w = v.w;
    float r[4];
    const int rows = mat_is_affine(m) ? 3 : 4;
    for (int i = 0; i < rows; i++) r[i] = m[i] * x + m[4 + i] * y + m[8 + i] * z + m[12 + i] * w;
    if (rows == 3) r[3] = w;
    out.x = r[0];
    out.y = r[1];
    out.z = r[2];
    out.w = r[3];
}

void mat_transform_point(const Matrix4& m, Vector4& p) {
    float q[4];
    // The whole of q is computed before p is written, as each row needs the original x, y and z.
    // m[12 + i] stands without a factor because w is taken as 1.
    for (int i = 0; i < 4; i++) q[i] = m[i] * p.x + m[4 + i] * p.y + m[8 + i] * p.z + m[12 + i];
    p.x = q[0] / q[3];
    p.y = q[1] / q[3];
    p.z = q[2] / q[3];
    p.w = 1.0f;
}

// In place this would lose data: dst[4] receives src[1] before src[4] has been read.
void mat_transpose(const Matrix4& src, Matrix4& dst) {
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 4; r++) dst[4 * r + c] = src[4 * c + r];
}

void mat_inverse(const Matrix4& src, Matrix4& dst) {
    const float* s = src.m;
    float p[12];  // 2x2 products, each computed once and shared
    Matrix4 cof;  // cofactor of the element at the same index

    // Cofactors of columns 0 and 1 from the products within columns 2 and 3.
    p[0] = s[10] * s[15];
    p[1] = s[11] * s[14];
    p[2] = s[9] * s[15];
    p[3] = s[11] * s[13];
    p[4] = s[9] * s[14];
    p[5] = s[10] * s[13];
    p[6] = s[8] * s[15];
    p[7] = s[11] * s[12];
    p[8] = s[8] * s[14];
    p[9] = s[10] * s[12];
    p[10] = s[8] * s[13];
    p[11] = s[9] * s[12];
    // The signs of the cofactors are already worked in: p[0] - p[1] is one 2x2 minor, and cof[0]
    // is s[5], s[6] and s[7] times such minors. cof[0..3] draw on column 1, cof[4..7] on column 0.
    // All eight must be finished before p is refilled below.
    cof[0] = (p[0] * s[5] + p[3] * s[6] + p[4] * s[7]) - (p[1] * s[5] + p[2] * s[6] + p[5] * s[7]);
    cof[1] = (p[1] * s[4] + p[6] * s[6] + p[9] * s[7]) - (p[0] * s[4] + p[7] * s[6] + p[8] * s[7]);
    cof[2] = (p[2] * s[4] + p[7] * s[5] + p[10] * s[7]) - (p[3] * s[4] + p[6] * s[5] + p[11] * s[7]);
    cof[3] = (p[5] * s[4] + p[8] * s[5] + p[11] * s[6]) - (p[4] * s[4] + p[9] * s[5] + p[10] * s[6]);
    cof[4] = (p[1] * s[1] + p[2] * s[2] + p[5] * s[3]) - (p[0] * s[1] + p[3] * s[2] + p[4] * s[3]);
    cof[5] = (p[0] * s[0] + p[7] * s[2] + p[8] * s[3]) - (p[1] * s[0] + p[6] * s[2] + p[9] * s[3]);
    cof[6] = (p[3] * s[0] + p[6] * s[1] + p[11] * s[3]) - (p[2] * s[0] + p[7] * s[1] + p[10] * s[3]);
    cof[7] = (p[4] * s[0] + p[9] * s[1] + p[10] * s[2]) - (p[5] * s[0] + p[8] * s[1] + p[11] * s[2]);

    // Cofactors of columns 2 and 3 from the products within columns 0 and 1.
    p[0] = s[2] * s[7];
    p[1] = s[3] * s[6];
    p[2] = s[1] * s[7];
    p[3] = s[3] * s[5];
    p[4] = s[1] * s[6];
    p[5] = s[2] * s[5];
    p[6] = s[0] * s[7];
    p[7] = s[3] * s[4];
    p[8] = s[0] * s[6];
    p[9] = s[2] * s[4];
    p[10] = s[0] * s[5];
    p[11] = s[1] * s[4];
    cof[8] = (p[0] * s[13] + p[3] * s[14] + p[4] * s[15]) - (p[1] * s[13] + p[2] * s[14] + p[5] * s[15]);
    cof[9] = (p[1] * s[12] + p[6] * s[14] + p[9] * s[15]) - (p[0] * s[12] + p[7] * s[14] + p[8] * s[15]);
    cof[10] = (p[2] * s[12] + p[7] * s[13] + p[10] * s[15]) - (p[3] * s[12] + p[6] * s[13] + p[11] * s[15]);
    cof[11] = (p[5] * s[12] + p[8] * s[13] + p[11] * s[14]) - (p[4] * s[12] + p[9] * s[13] + p[10] * s[14]);
    cof[12] = (p[2] * s[10] + p[5] * s[11] + p[1] * s[9]) - (p[4] * s[11] + p[0] * s[9] + p[3] * s[10]);
    cof[13] = (p[8] * s[11] + p[0] * s[8] + p[7] * s[10]) - (p[6] * s[10] + p[9] * s[11] + p[1] * s[8]);
    cof[14] = (p[6] * s[9] + p[11] * s[11] + p[3] * s[8]) - (p[10] * s[11] + p[2] * s[8] + p[7] * s[9]);
    cof[15] = (p[10] * s[10] + p[4] * s[8] + p[9] * s[9]) - (p[8] * s[9] + p[11] * s[10] + p[5] * s[8]);

    // Expansion along column 0.
    const float det = s[0] * cof[0] + s[1] * cof[1] + s[2] * cof[2] + s[3] * cof[3];
    // This must come before mat_divide, which would copy the adjugate unchanged for a divisor of
    // 0.
    if (det == 0.0f) {
        mat_identity(dst);
        return;
    }
    Matrix4 adjugate;
    mat_transpose(cof, adjugate);
    mat_divide(adjugate, dst, det);
}

void mat_rotate(Matrix4& m, float angle_degrees, float x, float y, float z) {
    if (angle_degrees == 0.0f) return;
    const float s = (float)sin(angle_degrees * M_PI / 180.0);
    const float c = (float)cos(angle_degrees * M_PI / 180.0);
    // Starts as the identity, so the single-axis branches set just the four elements that differ.
    Matrix4 r;
    // Element (row, column) of r.
    auto at = [&r](int row, int col) -> float& { return r[4 * col + row]; };
    // A turn about a coordinate axis leaves that axis exactly in place.
    if (x == 0.0f && y == 0.0f && z != 0.0f) {
        at(0, 0) = c;
        at(1, 1) = c;
        // A negative axis turns the other way, hence the swapped signs. For 90 degrees about +z,
        // (1, 0, 0) goes to about (0, 1, 0).
        at(0, 1) = z < 0.0f ? s : -s;
        at(1, 0) = z < 0.0f ? -s : s;
    } else if (x == 0.0f && z == 0.0f && y != 0.0f) {
        at(0, 0) = c;
        at(2, 2) = c;
        at(0, 2) = y < 0.0f ? -s : s;
        at(2, 0) = y < 0.0f ? s : -s;
    } else if (y == 0.0f && z == 0.0f && x != 0.0f) {
        at(1, 1) = c;
        at(2, 2) = c;
        at(1, 2) = x < 0.0f ? s : -s;
        at(2, 1) = x < 0.0f ? -s : s;
    } else {
        const float mag = sqrtf(x * x + y * y + z * z);
        // Also catches the zero axis, which fails all three tests above and would divide by 0.
        if (mag <= 1.0e-4f) return;
        x /= mag;
        y /= mag;
        z /= mag;
        const float one_c = 1.0f - c;
        // Axis-angle formula for a unit axis. For 120 degrees about (1, 1, 1), c is -0.5 and each
        // squared component is 1/3, so the diagonal is 1.5 / 3 - 0.5 = 0 and x turns into y.
        at(0, 0) = one_c * x * x + c;
        at(0, 1) = one_c * x * y - z * s;
        at(0, 2) = one_c * z * x + y * s;
        at(1, 0) = one_c * x * y + z * s;
        at(1, 1) = one_c * y * y + c;
        at(1, 2) = one_c * y * z - x * s;
        at(2, 0) = one_c * z * x - y * s;
        at(2, 1) = one_c * y * z + x * s;
        at(2, 2) = one_c * z * z + c;
    }
    // mat_multiply needs an output separate from its inputs.
    const Matrix4 before = m;
    mat_multiply(before, r, m);
}

void mat_blend(const Matrix4& a, const Matrix4& b, Matrix4& out, float t) {
    for (int i = 0; i < 16; i++) out[i] = t * a[i] + (1.0f - t) * b[i];
}

namespace {
void normalise3(float v[3]) {
    const float len = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    v[0] /= len;
    v[1] /= len;
    v[2] /= len;
}

// out must not be a or b, since out[0] is written before a[0] and b[0] are read.
void cross3(const float a[3], const float b[3], float out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}
}  // namespace

void mat_look_at(Matrix4& m, float eye_x, float eye_y, float eye_z, float centre_x,
                 float centre_y, float centre_z, float up_x, float up_y, float up_z) {
    float f[3] = {centre_x - eye_x, centre_y - eye_y, centre_z - eye_z};
    normalise3(f);
    const float up[3] = {up_x, up_y, up_z};
    float s[3];
    cross3(f, up, s);
    normalise3(s);
    float u[3];
    // Already of unit length, because s and f are perpendicular unit vectors.
    cross3(s, f, u);

    Matrix4 v;
    for (int i = 0; i < 3; i++) {
        // s, u and -f become the rows of v, so the view direction maps to -z.
        v[4 * i] = s[i];
        v[4 * i + 1] = u[i];
        v[4 * i + 2] = -f[i];
    }
    Matrix4 r;
    mat_multiply(m, v, r);
    Vector4 t;
    // Multiplying by a translation changes just the last column, which is r applied to the negated
    // eye. With m the identity, eye (0, 0, 5), centre at the origin and up +y, v is the identity
    // and the translation is (0, 0, -5).
    mat_transform(r, Vector4{-eye_x, -eye_y, -eye_z, 1.0f}, t);
    r[12] = t.x;
    r[13] = t.y;
    r[14] = t.z;
    m = r;
}

void mat_cube_projection(Matrix4& out, float near_plane, float far_plane) {
    // pi/4 as a single-precision constant: its tangent is 1.00000004, so the
    // diagonal comes out a hair below 1.
    const float quarter_pi = 0.78539816339744830962f;
    const double t = near_plane * tan((double)quarter_pi);
    const double right = t, top = t, left = -t, bottom = -t;
    // Clears index 15 as well, which must be 0 so that w is just -z.
    for (int i = 0; i < 16; i++) out[i] = 0.0f;
    out[0] = (float)(2.0 * near_plane / (right - left));
    out[5] = (float)(2.0 * near_plane / (top - bottom));
    // Zero, as is the next one: the frustum is symmetric, so bottom + t and left + t cancel.
    out[8] = (float)((bottom + t) / (right - left));
    out[9] = (float)((left + t) / (top - bottom));
    // With near 1 and far 3 this is -2 and out[14] is -3: z = -1 gives -1 / 1 = -1, z = -3 gives 3
    // / 3 = 1. Equal planes would divide by 0.
    out[10] = (float)((-(double)far_plane - near_plane) / ((double)far_plane - near_plane));
    out[11] = -1.0f;
    out[14] = (float)(-2.0 * near_plane * far_plane / ((double)far_plane - near_plane));
}

// Halves round upwards, not away from zero: 0.125 gives 0.13 but -0.125 gives -0.12.
double round_2_decimals(float x) { return floor((double)x * 100.0 + 0.5) / 100.0; }

bool mat_project_box(const Matrix4& clip_from_box, const Vector4& box_min, const Vector4& box_max,
                     float ndc[4]) {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (int corner = 0; corner < 8; corner++) {
        // Bits 0, 1 and 2 of corner choose max over min for x, y and z: corner 5 is max x, min y,
        // max z.
        const Vector4 p{corner & 1 ? box_max.x : box_min.x, corner & 2 ? box_max.y : box_min.y,
                        corner & 4 ? box_max.z : box_min.z, 1};
        Vector4 c;
        mat_transform(clip_from_box, p, c);
        // Negated so that a NaN w fails as well; c.w < 1e-6f would let it through.
        if (!(c.w >= 1e-6f)) return false;
        const float x = c.x / c.w, y = c.y / c.w;
        // A large coordinate over a small w can still overflow to infinity.
        if (!std::isfinite(x) || !std::isfinite(y)) return false;
        if (corner == 0 || x < x0) x0 = x;
        if (corner == 0 || x > x1) x1 = x;
        if (corner == 0 || y < y0) y0 = y;
        if (corner == 0 || y > y1) y1 = y;
    }
    // Stored after all eight corners have passed, so a false return leaves ndc as it was.
    ndc[0] = x0;
    ndc[1] = y0;
    ndc[2] = x1;
    ndc[3] = y1;
    return true;
}
