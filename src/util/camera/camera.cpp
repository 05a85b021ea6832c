// Placing and turning a camera: matrix arithmetic only.
#include "util/camera/camera.h"

// Rebuilds the view matrix from an eye, a target and an up vector, and multiplies later turns onto
// it. The turns change the matrix alone: eye, center and up keep their look-at values, and another
// look_at discards the turns.
void Camera::look_at(float eye_x, float eye_y, float eye_z, float center_x, float center_y,
                     float center_z, float up_x, float up_y) {
    eye = Vector4{eye_x, eye_y, eye_z, 1};
    center = Vector4{center_x, center_y, center_z, 1};
    up = Vector4{up_x, up_y, 1, 1};
    mat_identity(view_matrix);
    mat_look_at(view_matrix, eye.x, eye.y, eye.z, center.x, center.y, center.z, up.x, up.y, up.z);
}

void Camera::turn_y(float angle_degrees) { mat_rotate(view_matrix, angle_degrees, 0, 1, 0); }

void Camera::turn_z(float angle_degrees) { mat_rotate(view_matrix, angle_degrees, 0, 0, 1); }

Matrix4 Camera::get_view_matrix_inverse() const {
    Matrix4 inverse;
    mat_inverse(view_matrix, inverse);
    return inverse;
}
