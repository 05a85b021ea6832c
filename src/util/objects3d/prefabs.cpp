// Submitting the prefabs to OpenGL in immediate mode, into the current
// matrices.
#include <GL/glew.h>

#include "util/objects3d/prefabs.h"
#include "util/util/fatal.h"

namespace {
// The display list of the unit cube, shared by every draw_box; 0 until the
// first call compiles it.
struct PrefabState {
    GLuint cube_list = 0;
};
PrefabState prefab_state;

void compile_unit_cube() {
    prefab_state.cube_list = glGenLists(1);
    if (prefab_state.cube_list == 0) FATAL("Unable to create display list!");
    glNewList(prefab_state.cube_list, GL_COMPILE);
    glBegin(GL_QUADS);
    for (const CubeFace& face : UNIT_CUBE_FACES) {
        glNormal3fv(face.normal);
        for (int k = 0; k < 4; k++) {
            glTexCoord2fv(face.texcoords[k]);
            glVertex3fv(face.corners[k]);
        }
    }
    glEnd();
    glEndList();
}
}  // namespace

void draw_box(float size_x, float size_y, float size_z, float centre_x, float centre_y,
              float centre_z) {
    if (prefab_state.cube_list == 0) compile_unit_cube();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslatef(centre_x, centre_y, centre_z);
    glScalef(size_x / 2, size_y / 2, size_z / 2);
    glCallList(prefab_state.cube_list);
    glPopMatrix();
}

void draw_solid_sphere(float radius) {
    for (const ShapePrimitive& primitive : solid_sphere_primitives(radius)) {
        glBegin(primitive.kind == SHAPE_TRIANGLE_FAN ? GL_TRIANGLE_FAN : GL_QUAD_STRIP);
        for (const ShapeVertex& v : primitive.vertices) {
            glNormal3fv(v.normal);
            glVertex3fv(v.position);
        }
        glEnd();
    }
}
