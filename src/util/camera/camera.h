// A camera of a 3D scene: where it looks from and its lens. Cameras are
// created by the scene loaders and owned by their Objects3D (its `cameras`
// list); they are never moved or released while it exists.
//
// camera.cpp holds the record's pure matrix operations; camera_gl.cpp applies
// a camera to OpenGL (viewport and projection).
#pragma once

#include <string>

#include "util/matrix/matrix.h"

struct Camera {
    std::string id;
    Vector4 eye{0, 10, -150, 1};   // eye point of the look-at form
    Vector4 center{0, 0, 0, 1};    // point looked at
    Vector4 up{0, 0, -1, 1};       // up direction
    Matrix4 view_matrix;           // viewing transform, loaded as the modelview matrix
    float xfov = -1;               // horizontal field of view in degrees; negative = not given
    float yfov = -1;               // vertical field of view in degrees; negative = derive
    float znear = 1;
    float zfar = 1000;

    // eye = (x, y, z, 1), center = (x, y, z, 1), up = (up_x, up_y, 1, 1): the
    // scenes are z-up, so the up vector's z is always 1. Then view_matrix is
    // the look-at transform of those three on the identity.
    void look_at(float eye_x, float eye_y, float eye_z, float center_x, float center_y,
                 float center_z, float up_x, float up_y);
    // view_matrix = view_matrix·R(angle about y) and about z; degrees.
    void turn_y(float angle_degrees);
    void turn_z(float angle_degrees);
    Matrix4 get_view_matrix() const { return view_matrix; }
    Matrix4 get_view_matrix_inverse() const;

    // Sets the OpenGL viewport, projection and modelview for drawing through
    // this camera into a window of width x height (0..10000 each, else
    // fatal): a band of the picture aspect (width/height) over the full
    // width, centred vertically (a height of 0 counts as 1). A negative yfov
    // is derived once and kept: xfov/aspect when xfov is given, else 45.
    // Leaves the matrix mode at modelview, loaded with view_matrix. Needs a
    // current OpenGL context.
    void setup_projection(int width, int height, float aspect);
};
