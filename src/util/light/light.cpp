// A light's record and the arithmetic of its view and shadow projection.
#include "util/light/light.h"

#include <cctype>
#include <cmath>

// Builds the matrices behind a light's cube shadow. The constructor fills the six face views and a
// default projection from 1 to 1000, set_position rewrites the translation, and fit_shadow_to_box
// measures through that translation, so it must run after the position is set and again after a
// move.
Light::Light() {
    // Centre and up direction of each cube face's view, in GL's target order.
    static const float faces[6][6] = {
        {1, 0, 0, 0, -1, 0}, {-1, 0, 0, 0, -1, 0}, {0, 1, 0, 0, 0, 1},
        {0, -1, 0, 0, 0, -1}, {0, 0, 1, 0, -1, 0}, {0, 0, -1, 0, -1, 0},
    };
    for (int f = 0; f < 6; f++) {
        const float* d = faces[f];
        mat_look_at(face_matrices[f], 0, 0, 0, d[0], d[1], d[2], d[3], d[4], d[5]);
    }
    mat_cube_projection(projection_matrix, 1.0f, 1000.0f);
}

void Light::set_id(const std::string& text) {
    id = text;
    for (char& c : id) c = (char)tolower((unsigned char)c);
}

void Light::set_position(float x, float y, float z) {
    position.x = x;
    position.y = y;
    position.z = z;
    mat_identity(view_matrix);
    view_matrix[12] = -x;
    view_matrix[13] = -y;
    view_matrix[14] = -z;
}

void Light::fit_shadow_to_box(const Vector4& min, const Vector4& max) {
    Vector4 a = min, b = max;
    mat_transform_point(view_matrix, a);
    mat_transform_point(view_matrix, b);
    float far_distance = 0;
    // Depth on a cube face runs along one axis, so the largest single coordinate is enough:
    // corners seen at (-5, -10, -5) and (5, -8, 5) give far 10 and near 0.1.
    for (float v : {a.x, a.y, a.z, b.x, b.y, b.z}) far_distance = fmaxf(far_distance, fabsf(v));
    shadow_far = far_distance;
    shadow_near = 0.01f * far_distance;
    mat_cube_projection(projection_matrix, shadow_near, shadow_far);
}
