// Common set-up of the shader tests.
#include "shader_test_support.h"

#include <GL/glew.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/gl_context.h"
#include "util/data/datafile.h"

// Gets a test ready to draw: the working folder and data mode are set before shaders are read, and
// the state is cleaned only once a context is current.
void shader_test_setup(int width, int height) {
    ASSERT_EQ(chdir(PLUVOS_SOURCE_DIR), 0);
    data_mode = DATA_LOOSE;
    test_gl_context(width, height);
    test_gl_clean_state(width, height);
}

// The quad is drawn with whatever program is in use, and the matrix mode is left at GL_MODELVIEW.
void draw_screen_quad() {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glTexCoord2f(1, 0);
    glVertex2f(1, -1);
    glTexCoord2f(1, 1);
    glVertex2f(1, 1);
    glTexCoord2f(0, 1);
    glVertex2f(-1, 1);
    glEnd();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}
