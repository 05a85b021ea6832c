// Fader: a flat colour quad over the whole picture.
#include "effects/effect/fader.h"
#include "util/util/frame_profile.h"

#include <GL/glew.h>
#include <GL/glu.h>

namespace Effects {

Fader::Fader(float start_time, float end_time, float r0, float g0, float b0, float a0, float r1,
             float g1, float b1, float a1)
    : start_time(start_time), end_time(end_time) {
    from_color.x = r0;
    from_color.y = g0;
    from_color.z = b0;
    from_color.w = a0;
    to_color.x = r1;
    to_color.y = g1;
    to_color.z = b1;
    to_color.w = a1;
}

float fader_amount(float start_time, float end_time, float time) {
    if (time > end_time) return 1.0f;
    return 1.0f - (end_time - time) / (end_time - start_time);
}

void Fader::render(float time) {
    ProfileScope profile_scope(PROFILE_EFFECTS);
    if (time < start_time) return;
    float d = fader_amount(start_time, end_time, time);
    float e = 1.0f - d;

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(e * from_color.x + d * to_color.x, e * from_color.y + d * to_color.y,
              e * from_color.z + d * to_color.z, e * from_color.w + d * to_color.w);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glEnable(GL_COLOR_MATERIAL);
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    glDisable(GL_VERTEX_PROGRAM_ARB);
    glUseProgramObjectARB(0);

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0, 1, 0, 1);

    // A clear quad leaves colour and alpha as they are under this blend:
    // once a fade-in is over, filling the picture with it would only cost.
    const float alpha = e * from_color.w + d * to_color.w;
    if (alpha != 0.0f) {
        glBegin(GL_QUADS);
        glVertex2f(0, 0);
        glVertex2f(1, 0);
        glVertex2f(1, 1);
        glVertex2f(0, 1);
        glEnd();
    }

    glMatrixMode(GL_MODELVIEW);
}

}  // namespace Effects
