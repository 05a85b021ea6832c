// Operations on all lights of a scene at once: feeding them to the GL
// lights, following the window size with the shadow maps, and fitting shadow
// ranges and attenuation to the scene's extent.
#include <GL/glew.h>

#include <cmath>

#include "util/objects3d/objects3d.h"

void Objects3D::apply_lights() {
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    for (int k = 0; k < 8; k++) glDisable(GL_LIGHT0 + k);
    for (size_t k = 0; k < lights.size(); k++) lights[k]->apply((int)k);
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void Objects3D::set_viewport(int width, int height, float aspect) {
    viewport_width = width;
    viewport_height = height;
    viewport_aspect = aspect;
    for (Objects3D* linked : linked_scenes) linked->set_viewport(width, height, aspect);
    for (const std::unique_ptr<Light>& light : lights) {
        const bool size_changed =
            width != light->shadow_viewport_width || height != light->shadow_viewport_height;
        // The shadow map of a light that has one, or will draw one, follows
        // the window width; the framebuffer stays. A map is only made again
        // here when the light holds one already.
        if (size_changed && (light->shadow_texture != 0 || light->casts_shadows)) {
            light->shadow_map_size = width;
            if (light->shadow_texture != 0) {
                light->release_shadow_cube();
                light->create_shadow_map();
            }
        }
        light->shadow_viewport_width = width;
        light->shadow_viewport_height = height;
    }
}

void Objects3D::fit_lights_to_scene() {
    Vector4 min, max;
    get_bounds(nullptr, min, max);
    const float dx = max.x - min.x, dy = max.y - min.y, dz = max.z - min.z;
    const float size = sqrtf(dx * dx + dy * dy + dz * dz);
    const Vector4 centre{(min.x + max.x) / 2, (min.y + max.y) / 2, (min.z + max.z) / 2, 1};
    for (const std::unique_ptr<Light>& light : lights) {
        light->shadow_near = 0.001f * size;
        light->shadow_far = 2 * size;
        mat_cube_projection(light->projection_matrix, light->shadow_near, light->shadow_far);
        const float lx = light->position.x - centre.x, ly = light->position.y - centre.y,
                    lz = light->position.z - centre.z;
        light->constant_attenuation = 1;
        light->linear_attenuation = 1 / (10 * sqrtf(lx * lx + ly * ly + lz * lz));
        light->quadratic_attenuation = 0;
    }
}
