// Pictures of the per-pixel lighting program: a sphere drawn with
// multi_material_notex under fixed-function lights is brighter towards the
// light, matches fixed-function lighting, and takes any of the eight lights.
#include <GL/glew.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "scenes/scene/shader_registry.h"
#include "shader_test_support.h"
#include "support/gl_context.h"

namespace {

const int SIZE = 256;

// A unit sphere at the origin seen from 6 units in front (about 80 pixels of
// radius), grey material without highlights.
void draw_sphere() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(30.0, 1.0, 1.0, 20.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0, 0, -6);
    const float ambient[] = {0.2f, 0.2f, 0.2f, 1};
    const float diffuse[] = {0.8f, 0.8f, 0.8f, 1};
    const float black[] = {0, 0, 0, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 10);
    GLUquadric* quadric = gluNewQuadric();
    gluQuadricNormals(quadric, GLU_SMOOTH);
    gluSphere(quadric, 1.0, 64, 32);
    gluDeleteQuadric(quadric);
}

// Light `index` white at (x, 0, 1) beside the sphere (set with the sphere's
// model-view, so in the same space); every other light black, as the
// per-frame state reset leaves them.
void only_light(int index, float x) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0, 0, -6);
    const float black[] = {0, 0, 0, 1};
    const float white[] = {1, 1, 1, 1};
    for (int i = 0; i < 8; ++i) {
        glLightfv(GL_LIGHT0 + i, GL_AMBIENT, black);
        glLightfv(GL_LIGHT0 + i, GL_DIFFUSE, i == index ? white : black);
        glLightfv(GL_LIGHT0 + i, GL_SPECULAR, black);
        glDisable(GL_LIGHT0 + i);
    }
    const float position[] = {x, 0, 1, 1};
    glLightfv(GL_LIGHT0 + index, GL_POSITION, position);
    glEnable(GL_LIGHT0 + index);
    const float global_ambient[] = {0.2f, 0.2f, 0.2f, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, global_ambient);
}

int grey(int x, int y) { return test_read_pixel(x, y).g; }

// Columns across the sphere's equator, left to right.
const int COLUMNS[] = {SIZE / 2 - 60, SIZE / 2 - 30, SIZE / 2, SIZE / 2 + 30, SIZE / 2 + 60};

}  // namespace

TEST(LightingPicture, SphereIsBrighterTowardsTheLightAndMatchesFixedFunction) {
    shader_test_setup(SIZE, SIZE);
    ShaderRegistry shaders;
    glEnable(GL_DEPTH_TEST);

    only_light(0, 4.0f);
    shaders.multi_material_notex->use();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw_sphere();
    int lit[5];
    for (int i = 0; i < 5; ++i) lit[i] = grey(COLUMNS[i], SIZE / 2);
    // The left half faces away and keeps the ambient level; from the middle
    // on the light grows towards the right.
    EXPECT_EQ(lit[0], lit[1]);
    for (int i = 1; i + 1 < 5; ++i) EXPECT_LT(lit[i], lit[i + 1]) << "column " << i;
    EXPECT_GT(lit[4] - lit[0], 100);
    // The far side gets only the scene ambient: 0.2 * 0.2 of full scale.
    EXPECT_NEAR(lit[0], 10, 4);
    EXPECT_EQ(grey(4, 4), 0);  // background untouched

    // The same sphere through the fixed-function pipeline: per-vertex and
    // per-pixel lighting agree closely on a finely divided sphere.
    shaders.empty_program->use();
    glEnable(GL_LIGHTING);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw_sphere();
    glDisable(GL_LIGHTING);
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(grey(COLUMNS[i], SIZE / 2), lit[i], 8) << "column " << i;
}

// The program sums all eight lights, and black lights add nothing: with only
// light 5 on the left, the left side is the bright one.
TEST(LightingPicture, AnyOfTheEightLightsLightsTheSphere) {
    shader_test_setup(SIZE, SIZE);
    ShaderRegistry shaders;
    glEnable(GL_DEPTH_TEST);
    only_light(5, -4.0f);
    shaders.multi_material_notex->use();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw_sphere();
    EXPECT_GT(grey(COLUMNS[0], SIZE / 2) - grey(COLUMNS[4], SIZE / 2), 100);

    // Light 0 on the right as well: both sides are lit.
    const float white[] = {1, 1, 1, 1};
    const float right[] = {4, 0, 1, 1};
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0, 0, -6);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_POSITION, right);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw_sphere();
    EXPECT_GT(grey(COLUMNS[0], SIZE / 2), 100);
    EXPECT_GT(grey(COLUMNS[4], SIZE / 2), 100);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
