// The greetings' arithmetic.
#include "scenes/pluvo_greetings/pluvo_greetings_motion.h"

#include "scenes/scene/model_setup.h"
#include "util/objects3d/objects3d.h"
#include "util/util/fatal.h"

// Derives the animation clock and the viewer's light from the music time and the camera. The model
// needs a light before follow_viewer runs, which add_greetings_light ensures by adding one to a
// model without any.
float greetings_animation_time(double seconds, float first_seconds) {
    return static_cast<float>(seconds - first_seconds) * GREETINGS_ANIMATION_SPEED;
}

Vector4 viewer_light_position(const Vector4& eye, const Vector4& bbox_max) {
    // An eye at (100, 50, 20) with an upper corner of (200, 100, z) gives (-60, -30, 20).
    return Vector4{eye.x - 0.8f * bbox_max.x, eye.y - 0.8f * bbox_max.y, eye.z, 1};
}

bool add_greetings_light(Objects3D& model) {
    if (!model.lights.empty()) return false;
    add_default_light(model, Vector4{0, 0, 0, 1});
    return true;
}

Light* follow_viewer(Objects3D& model, unsigned camera_index, const Vector4& bbox_min,
                     const Vector4& bbox_max) {
    FATAL_ASSERT(camera_index < model.cameras.size());
    FATAL_ASSERT(!model.lights.empty());
    // The camera sits at the origin of view space, so the inverse view matrix takes this point to
    // its world position; w = 1 lets the translation count.
    Vector4 eye{0, 0, 0, 1};
    mat_transform_point(model.cameras[camera_index]->get_view_matrix_inverse(), eye);
    const Vector4 p = viewer_light_position(eye, bbox_max);
    Light* light = model.lights.back().get();
    light->set_position(p.x, p.y, p.z);
    light->fit_shadow_to_box(bbox_min, bbox_max);
    return light;
}
