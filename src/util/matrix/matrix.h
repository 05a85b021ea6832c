// The program's one matrix library: 4x4 matrices and 4-vectors of single
// precision floats, with OpenGL's conventions throughout so that a Matrix4
// can be loaded into a GL matrix stack (and a GL matrix read back into one)
// without conversion.
//
// Conventions:
// - Column-major: element (row r, column c) is at index 4c + r. The
//   translation is at indices 12, 13, 14; the bottom row at 3, 7, 11, 15.
// - Angles are in degrees; a positive angle turns counter-clockwise when
//   looking down the axis towards the origin (as glRotate does).
// - A matrix is "affine" when indices 3, 7, 11 are exactly 0 and index 15 is
//   exactly 1 (a NaN fails the test). Operations take short cuts for affine
//   operands that leave out only the products with those known 0s and 1s, so
//   they give the same numbers as the general formulas for finite values
//   (and keep the bottom row exact where infinities would give NaN).
//
// None of these functions allocates or touches OpenGL; results go into
// matrices the caller owns. Outputs must not alias inputs unless a function
// says it works in place.
#pragma once

struct Matrix4 {
    // A new matrix is the identity.
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    float& operator[](int i) { return m[i]; }
    float operator[](int i) const { return m[i]; }
};

// Points carry w = 1; colours are stored as r, g, b, a in x, y, z, w.
struct Vector4 {
    float x = 0, y = 0, z = 0, w = 1;
};

bool mat_is_affine(const Matrix4& m);

void mat_identity(Matrix4& m);
// Stores the 16 values at indices 0..15 in the order given (column by column).
void mat_set(Matrix4& m, float m0, float m1, float m2, float m3, float m4, float m5, float m6,
             float m7, float m8, float m9, float m10, float m11, float m12, float m13, float m14,
             float m15);

// out = a·b (b is applied to a column vector first). out must be separate.
void mat_multiply(const Matrix4& a, const Matrix4& b, Matrix4& out);
// Every element times s. dst may be src.
void mat_scale(const Matrix4& src, Matrix4& dst, float s);
// Every element divided by d through a scale by 1/d; a d of exactly 0 or
// exactly 1 copies src unchanged. dst may be src.
void mat_divide(const Matrix4& src, Matrix4& dst, float d);
// out = m·v; an affine m passes v.w through unchanged. out may be v.
void mat_transform(const Matrix4& m, const Vector4& v, Vector4& out);
// p = m·(p.x, p.y, p.z, 1) divided by its w; p.w becomes 1. The incoming w
// is ignored. There is no guard against a resulting w of 0.
void mat_transform_point(const Matrix4& m, Vector4& p);
// dst (r, c) = src (c, r). dst must be separate.
void mat_transpose(const Matrix4& src, Matrix4& dst);
// The inverse by cofactor expansion; a singular src (determinant exactly 0)
// gives the identity. dst must be separate.
void mat_inverse(const Matrix4& src, Matrix4& dst);
// m = m·R, R being OpenGL's rotation by angle_degrees about (x, y, z); the
// axis is normalised, and an axis shorter than 1e-4 leaves m unchanged.
void mat_rotate(Matrix4& m, float angle_degrees, float x, float y, float z);
// out = t·a + (1 − t)·b element by element; t weighs the first argument.
void mat_blend(const Matrix4& a, const Matrix4& b, Matrix4& out, float t);
// m = m·V·T(−eye) for an affine m: the viewing transform looking from eye
// towards centre with the given up direction. Eye equal to centre, or up
// parallel to the view direction, divides by zero; callers pass neither.
void mat_look_at(Matrix4& m, float eye_x, float eye_y, float eye_z, float centre_x,
                 float centre_y, float centre_z, float up_x, float up_y, float up_z);
// The perspective projection with a 90-degree field of view both ways and
// aspect 1, for the faces of a cube map.
void mat_cube_projection(Matrix4& out, float near_plane, float far_plane);

// The box in normalised device coordinates (x0, y0, x1, y1) around the
// eight corners of the box from box_min to box_max (x, y, z; w taken as 1)
// after clip_from_box (projection · modelview) and the division by w; false,
// with ndc untouched, when a corner's w is below 1e-6 or not a number (the
// box reaches behind the eye, where the division gives no bound).
bool mat_project_box(const Matrix4& clip_from_box, const Vector4& box_min, const Vector4& box_max,
                     float ndc[4]);

// floor(x·100 + 0.5)/100 in double precision.
double round_2_decimals(float x);
