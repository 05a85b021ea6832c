// Feeding a light to OpenGL's fixed-function lighting, and its cube-map
// shadow: the depth texture, the framebuffer and the set-up of one face's
// depth pass.
#include <GL/glew.h>
#include <GL/glx.h>

#include <vector>

#include "util/fbo/picture_target.h"
#include "util/light/light.h"
#include "util/util/fatal.h"

void Light::apply(int slot) const {
    switch (type) {
    case LIGHT_POINT:
    case LIGHT_DIRECTIONAL: {
        // A slot past the last GL light would name no light at all; such a
        // scene's lights could not be shown as it describes them.
        if (slot < 0 || slot >= MAX_GL_LIGHTS)
            FATAL("Light %s uses slot %i, but only %i lights are supported", id.c_str(), slot,
                  (int)MAX_GL_LIGHTS);
        const GLenum gl_light = GL_LIGHT0 + slot;
        glLightfv(gl_light, GL_AMBIENT, &ambient.x);
        glLightfv(gl_light, GL_DIFFUSE, &diffuse.x);
        glLightfv(gl_light, GL_SPECULAR, &specular.x);
        // A directional light is given with its w like a point light.
        glLightfv(gl_light, GL_POSITION, &position.x);
        glLightfv(gl_light, GL_SPOT_DIRECTION, &spot_direction.x);
        glLightf(gl_light, GL_SPOT_CUTOFF, spot_cutoff);
        glLightf(gl_light, GL_SPOT_EXPONENT, spot_exponent);
        glLightf(gl_light, GL_CONSTANT_ATTENUATION, constant_attenuation);
        glLightf(gl_light, GL_LINEAR_ATTENUATION, linear_attenuation);
        glLightf(gl_light, GL_QUADRATIC_ATTENUATION, quadratic_attenuation);
        glEnable(gl_light);
        break;
    }
    case LIGHT_AMBIENT:
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, &ambient.x);
        break;
    default:
        FATAL("Unrecognized light type %i", type);
    }
}

namespace {

// A light's shadow map is drawn and read within its own light pass (the six
// faces, then the additive pass that compares against them), so no two
// lights ever need theirs at the same time: every light shares one cube
// depth texture per size, and one framebuffer. A 1280-texel cube takes 39 MB,
// and the production has a dozen lights.
struct SharedShadowCube {
    int size;
    unsigned int texture;
    int users;
};
std::vector<SharedShadowCube> shadow_cubes;
unsigned int shadow_framebuffer_name = 0;
int shadow_framebuffer_users = 0;
// The context the shared names belong to: a new context (a test harness may
// open the window again at another size) starts with none of them.
GLXContext shadow_context = nullptr;

void forget_shadow_names_of_another_context() {
    const GLXContext current = glXGetCurrentContext();
    if (current == shadow_context) return;
    shadow_cubes.clear();
    shadow_framebuffer_name = 0;
    shadow_framebuffer_users = 0;
    shadow_context = current;
}

unsigned int make_shadow_cube(int size) {
    unsigned int texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_CUBE_MAP, texture);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_DEPTH_TEXTURE_MODE, GL_LUMINANCE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    for (int face = 0; face < 6; face++)
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_DEPTH_COMPONENT24,
                     size, size, 0, GL_DEPTH_COMPONENT, GL_FLOAT,
                     nullptr);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    return texture;
}

}  // namespace

void Light::create_shadow_map() {
    forget_shadow_names_of_another_context();
    if (shadow_texture == 0) {
        SharedShadowCube* cube = nullptr;
        for (SharedShadowCube& c : shadow_cubes)
            if (c.size == shadow_map_size) cube = &c;
        if (!cube) {
            shadow_cubes.push_back({shadow_map_size, make_shadow_cube(shadow_map_size), 0});
            cube = &shadow_cubes.back();
        }
        cube->users++;
        shadow_texture = cube->texture;
    }
    if (shadow_framebuffer == 0) {
        if (shadow_framebuffer_users++ == 0) glGenFramebuffersEXT(1, &shadow_framebuffer_name);
        shadow_framebuffer = shadow_framebuffer_name;
    }
}

void Light::release_shadow_cube() {
    forget_shadow_names_of_another_context();
    if (shadow_texture != 0) {
        for (size_t i = 0; i < shadow_cubes.size(); i++) {
            if (shadow_cubes[i].texture != shadow_texture) continue;
            if (--shadow_cubes[i].users == 0) {
                glDeleteTextures(1, &shadow_cubes[i].texture);
                shadow_cubes.erase(shadow_cubes.begin() + static_cast<long>(i));
            }
            break;
        }
        shadow_texture = 0;
    }
}

void Light::release_shadow_map() {
    release_shadow_cube();
    if (shadow_framebuffer != 0) {
        if (--shadow_framebuffer_users == 0) {
            glDeleteFramebuffersEXT(1, &shadow_framebuffer_name);
            shadow_framebuffer_name = 0;
        }
        shadow_framebuffer = 0;
    }
}

void Light::begin_shadow_face(int face) {
    if (!casts_shadows || face < 0 || face > 5) return;
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, shadow_framebuffer);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    glViewport(0, 0, shadow_map_size, shadow_map_size);
    glCullFace(GL_FRONT);
    glDisable(GL_LIGHTING);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadMatrixf(projection_matrix.m);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadMatrixf(face_matrices[face].m);
    glMultMatrixf(view_matrix.m);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glEnable(GL_POLYGON_OFFSET_LINE);
    glEnable(GL_POLYGON_OFFSET_POINT);
    glPolygonOffset(1.01f, 0);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT,
                              GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, shadow_texture, 0);
    glClear(GL_DEPTH_BUFFER_BIT);
}

void Light::end_shadow_face() {
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_POLYGON_OFFSET_LINE);
    glDisable(GL_POLYGON_OFFSET_POINT);
    picture_target_bind();
    glCullFace(GL_BACK);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}
