// Markers drawn over a scene for inspection: a translucent box around a
// node's bounds and a small sphere at each light, through the scene's
// current camera and stored viewport. Matrices are restored afterwards.
#include <GL/glew.h>

#include <cmath>

#include "util/objects3d/objects3d.h"
#include "util/objects3d/prefabs.h"
#include "util/util/fatal.h"

LightMarkerState light_marker_state;

namespace {
void push_both_matrices() {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
}

void pop_both_matrices() {
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

// Markers are drawn unlit and untextured by the fixed-function pipeline.
void select_plain_pipeline() {
    glDisable(GL_TEXTURE_CUBE_MAP);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_VERTEX_PROGRAM_ARB);
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    glUseProgramObjectARB(0);
}
}  // namespace

void Objects3D::draw_lights(const char* node_id) {
    push_both_matrices();
    if (light_marker_state.sphere_radius < 0)
        light_marker_state.sphere_radius = 0.005f * get_size(node_id);
    const int width = viewport_width, height = viewport_height;
    FATAL_ASSERT(cameras.size() > 0);
    FATAL_ASSERT(width > 0);
    FATAL_ASSERT(height > 0);
    current_camera().setup_projection(width, height, viewport_aspect);
    for (const std::unique_ptr<Light>& light : lights) {
        if (light->type == LIGHT_AMBIENT) continue;
        select_plain_pipeline();
        glPushMatrix();
        glTranslatef(light->position.x, light->position.y, light->position.z);
        glColor4fv(&light->diffuse.x);
        draw_solid_sphere(light_marker_state.sphere_radius);
        glPopMatrix();
    }
    pop_both_matrices();
}

void Objects3D::draw_bounds(const char* node_id) {
    push_both_matrices();
    Vector4 min, max;
    get_bounds(node_id, min, max);
    const int width = viewport_width, height = viewport_height;
    FATAL_ASSERT(cameras.size() > 0);
    FATAL_ASSERT(width > 0);
    FATAL_ASSERT(height > 0);
    current_camera().setup_projection(width, height, viewport_aspect);

    select_plain_pipeline();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    glCullFace(GL_BACK);

    // A filled box and its edges once more on top.
    glColor4f(0, 0.5f, 1, 0.3f);
    const float size_x = fabsf(max.x - min.x), size_y = fabsf(max.y - min.y),
                size_z = fabsf(max.z - min.z);
    const float cx = (min.x + max.x) / 2, cy = (min.y + max.y) / 2, cz = (min.z + max.z) / 2;
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    draw_box(size_x, size_y, size_z, cx, cy, cz);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    draw_box(size_x, size_y, size_z, cx, cy, cz);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    pop_both_matrices();
}
