// The scene base: placeholders, the per-frame GL baseline and the default
// letterboxed projection.
#include "scenes/scene/scene.h"

#include <GL/glu.h>

#include "util/matrix/letterbox.h"
#include "util/util/fatal.h"

// Gives scenes their common OpenGL starting point. reset_gl_state turns the scene's switch fields
// into GL state and clears what an earlier scene may have left, and resize then sets the
// letterboxed viewport and projection. A field changed in init therefore takes effect at the next
// reset_gl_state, not at once. init and render end the program unless a subclass overrides them,
// while release and finish_loading may be left as they are.
void Scene::init() { FATAL_PLACEHOLDER(); }

void Scene::render() { FATAL_PLACEHOLDER(); }

void Scene::release() {}

void Scene::finish_loading() {}

void Scene::resize(int width, int height) {
    viewport_width = width;
    viewport_height = height;
    Letterbox box = letterbox(width, height, aspect_ratio);
    picture_width = box.width;
    picture_height = box.height;

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glViewport(box.left, box.bottom, box.width, box.height);
    // The box only clips once a scene enables the scissor test, which reset_gl_state turns off.
    glScissor(box.left, box.bottom, box.width, box.height);
    gluPerspective(45.0, aspect_ratio, z_near, z_far);
    // Leaves the modelview matrix selected and at identity, so later transforms do not land in the
    // projection.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

namespace {
void set_switch(GLenum cap, bool on) {
    if (on) {
        glEnable(cap);
    } else {
        glDisable(cap);
    }
}
}  // namespace

void Scene::reset_gl_state() {
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glLineWidth(1.0f);

    const GLfloat global_ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, global_ambient);

    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);

    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_R);
    glDisable(GL_TEXTURE_GEN_Q);
    // Texture matrices belong to a texture unit, so this resets the one of the active unit.
    // Modelview is selected again afterwards for the code that follows.
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);

    glDisable(GL_SCISSOR_TEST);

    set_switch(GL_ALPHA_TEST, alpha_test);
    set_switch(GL_BLEND, blend);
    set_switch(GL_COLOR_MATERIAL, color_material);
    set_switch(GL_CULL_FACE, cull_face);
    set_switch(GL_DEPTH_TEST, depth_test);
    const bool lights[8] = {light0, light1, light2, light3, light4, light5, light6, light7};
    // The GL_LIGHT constants are consecutive, so GL_LIGHT0 + i names light i.
    for (int i = 0; i < 8; ++i) set_switch(GL_LIGHT0 + i, lights[i]);
    set_switch(GL_LIGHTING, lighting);
    set_switch(GL_MULTISAMPLE, multisample);
    set_switch(GL_NORMALIZE, normalize);
    set_switch(GL_TEXTURE_1D, texture_1d);
    set_switch(GL_TEXTURE_2D, texture_2d);
    set_switch(GL_TEXTURE_CUBE_MAP, texture_cube_map);

    glClearDepth(clear_depth);
    glColorMaterial(color_material_face, color_material_mode);
    glDepthFunc(depth_func);
    glShadeModel(shade_model);

    glBindTexture(GL_TEXTURE_1D, 0);
    for (int unit = 0; unit < 6; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    // Unit 0 must be active again, because later texture binds and enables act on the active unit.
    glActiveTexture(GL_TEXTURE0);

    // An enabled light adds nothing until the scene gives it colours. This matters for light 0,
    // which is on by default and whose GL default is white.
    const GLfloat zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 8; ++i) {
        glLightfv(GL_LIGHT0 + i, GL_AMBIENT, zero);
        glLightfv(GL_LIGHT0 + i, GL_DIFFUSE, zero);
        glLightfv(GL_LIGHT0 + i, GL_SPECULAR, zero);
        glLightfv(GL_LIGHT0 + i, GL_POSITION, zero);
    }

    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    glDisable(GL_VERTEX_PROGRAM_ARB);
    // Program 0 returns drawing to the fixed-function pipeline, which the lights and switches
    // above control.
    glUseProgram(0);
}
