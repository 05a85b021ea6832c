// The matrix library against OpenGL itself: mat_rotate must equal M·R for
// glRotatef's R, and mat_look_at must equal gluLookAt on the identity.
#include <GL/glew.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>

#include "support/gl_context.h"
#include "util/matrix/matrix.h"

namespace {
// Applies the same operation to OpenGL's modelview matrix and to a Matrix4, then compares the 16
// elements index by index. The OpenGL result is read back with read_modelview, so a current
// context must exist first; each test begins with test_gl_context for that reason.
Matrix4 read_modelview() {
    Matrix4 m;
    glGetFloatv(GL_MODELVIEW_MATRIX, m.m);
    return m;
}
}  // namespace

TEST(MatrixGl, RotateEqualsGlRotate) {
    test_gl_context(64, 64);
    struct Case {
        float angle, x, y, z;
    };
    // Several axes are not of unit length, such as (0, -2, 0). glRotatef normalizes its axis, so
    // mat_rotate has to do the same to agree.
    const Case cases[] = {
        {90, 0, 0, 1},   {90, 0, 0, -1},  {-37.5f, 1, 0, 0}, {12, -1, 0, 0}, {200, 0, 1, 0},
        {33, 0, -2, 0},  {45, 1, 1, 1},   {-71, 0.3f, -2, 5}, {359, 4, 0, 3}, {0, 1, 2, 3},
        {1e-3f, 0, 1, 1},
    };
    Matrix4 start;
    mat_set(start, 1.5f, -0.25f, 3, 0, 0.5f, 2, -1, 0, -2, 0.75f, 1, 0, 10, -20, 30, 1);
    Matrix4 projective = start;
    // In OpenGL's column order, indices 3 and 11 lie in the bottom row, so this start shows
    // whether the rotation mixes that row too.
    projective[3] = 0.25f;
    projective[11] = -1;
    for (const Matrix4& m0 : {Matrix4(), start, projective}) {
        for (const Case& c : cases) {
            glMatrixMode(GL_MODELVIEW);
            // Reloaded for each case, so rotations do not add up.
            glLoadMatrixf(m0.m);
            glRotatef(c.angle, c.x, c.y, c.z);
            const Matrix4 gl = read_modelview();
            Matrix4 ours = m0;
            mat_rotate(ours, c.angle, c.x, c.y, c.z);
            for (int i = 0; i < 16; i++)
                EXPECT_NEAR(gl[i], ours[i], 1e-5f * (1 + fabsf(gl[i])))
                    << "angle " << c.angle << " axis " << c.x << "," << c.y << "," << c.z
                    << " index " << i;
        }
    }
}

TEST(MatrixGl, LookAtEqualsGluLookAt) {
    test_gl_context(64, 64);
    glMatrixMode(GL_MODELVIEW);
    // gluLookAt multiplies onto the current matrix, hence the identity.
    glLoadIdentity();
    gluLookAt(3, -7, 2, 0.5, 1, -1, 0, 0, 1);
    const Matrix4 gl = read_modelview();
    Matrix4 ours;
    mat_look_at(ours, 3, -7, 2, 0.5f, 1, -1, 0, 0, 1);
    for (int i = 0; i < 16; i++) EXPECT_NEAR(gl[i], ours[i], 1e-5f) << "index " << i;
}
