// Applying a camera to OpenGL: the viewport band of the picture aspect and
// the perspective projection of the camera's lens.
#include <GL/glew.h>
#include <GL/glu.h>

#include "util/camera/camera.h"
#include "util/util/fatal.h"

void Camera::setup_projection(int width, int height, float aspect) {
    if (width < 0 || height < 0 || width > 10000 || height > 10000)
        FATAL("Sanity check failed on width/height %i/%i", width, height);
    if (height == 0) height = 1;
    // The full window width and a band of the picture's height, centred
    // vertically (y is negative when the band is taller than the window).
    const int picture_height = (int)(width / aspect);
    glViewport(0, (height - picture_height) / 2, width, picture_height);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (yfov < 0) yfov = xfov >= 0 ? xfov / aspect : 45;
    if (znear < 0 || zfar < 0) FATAL("Invalid znear/zfar of %f/%f", znear, zfar);
    gluPerspective(yfov, aspect, znear, zfar);

    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(view_matrix.m);
}
