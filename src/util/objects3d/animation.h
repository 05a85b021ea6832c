// One animation channel: key times and values that drive one node's matrix.
// Channels are created by the scene loaders and owned by their Objects3D
// (`animations`); they are never moved or released while it exists.
#pragma once

#include <string>
#include <vector>

#include "util/matrix/matrix.h"

enum AnimationType { ANIMATION_ROTATION = 1, ANIMATION_TRANSLATION = 2, ANIMATION_MATRIX = 3 };
enum InterpolationType { INTERPOLATION_LINEAR = 1, INTERPOLATION_BEZIER = 2 };

struct Animation {
    std::string id = "uninitialized";      // "default_anim" when the file gives none
    std::string target = "uninitialized";  // id of the node driven
    int type = 0;                          // AnimationType, set by the loader
    Vector4 axis{0, 0, 0, 1};              // rotation axis of a rotation channel
    std::vector<float> timeline;           // key times, ascending (file units, seconds)
    std::vector<float> rotation_amount;    // rotation: degrees per key
    std::vector<Vector4> translation;      // translation: offset per key, w = 1
    std::vector<Matrix4> matrix;           // matrix: value per key
    std::vector<int> interpolation;        // InterpolationType; key k uses entry k * stride
    int interpolation_stride = 1;          // set by the loader
    // The time belonging to last_matrix. It changes only when the result does,
    // so a channel holding its last key stops triggering skinning.
    float last_time = -1;
    Matrix4 last_matrix;                   // last evaluated running matrix

    // Multiplies the channel's value at `time` onto `m`, interpolating
    // linearly between keys (bezier keys too); times before the first key
    // give the first key's value, times after the last the last key's.
    void evaluate(float time, Matrix4& m);
};
