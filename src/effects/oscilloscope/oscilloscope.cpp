// Oscilloscope: the music's latest samples as line strips in a render target.
#include "effects/oscilloscope/oscilloscope.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include <cstdlib>

#include "util/fbo/picture_target.h"
#include "util/util/fatal.h"
#include "util/util/frame_profile.h"

namespace Effects {

// Draws music samples as line strips into an off-screen target. A trace is one index across four
// parallel vectors, which add_trace extends together, so they must keep equal lengths. For each
// trace, render refills the buffer from the music and then draws it.
Oscilloscope::Oscilloscope(Music* music) : music(music) {
    target = new Fbo(OSCILLOSCOPE_WIDTH, OSCILLOSCOPE_HEIGHT);
}

Oscilloscope::~Oscilloscope() {
    for (float* buffer : sample_buffers) free(buffer);
    target->release();
    delete target;
}

void Oscilloscope::add_trace(int count, const Vector4& color, float offset) {
    if (count < 0) count = 0;
    // The extra float keeps the request above zero bytes, for which calloc may return null and be
    // taken as a failure below.
    float* tempbuf = (float*)calloc((size_t)count + 1, sizeof(float));
    FATAL_IF_NULL(tempbuf);
    sample_buffers.push_back(tempbuf);
    sample_counts.push_back(count);
    colors.push_back(color);
    offsets.push_back(offset);
}

void Oscilloscope::render(float /*time*/) {
    ProfileScope profile_scope(PROFILE_EFFECTS);
    glEnable(GL_COLOR_MATERIAL);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);

    target->begin_drawing();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_ACCUM_BUFFER_BIT);

    if (sample_buffers.empty()) add_trace(1024, Vector4{1, 1, 0, 1}, 0);

    for (size_t i = 0; i < sample_buffers.size(); ++i) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluOrtho2D(0, 1, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();

        float* s = sample_buffers[i];
        int count = sample_counts[i];
        music->get_sample_data(s, count);

        const Vector4& c = colors[i];
        glColor4f(c.x, c.y, c.z, c.w);
        glLineWidth(2);
        // 1024 floats give 512 vertices, with x from 0 to 1022 / 1024; a pair of 0.5 and 0.25 at
        // offset 0.1 lands at height 0.6625.
        glBegin(GL_LINE_STRIP);
        // j + 1 < count: an odd count's last float has no partner.
        for (int j = 0; j + 1 < count; j += 2)
            glVertex2f((float)j / (float)count, oscilloscope_level(s[j], s[j + 1], offsets[i]));
        glEnd();
    }

    glPopAttrib();
    picture_target_bind();
    // The smaller levels are derived from the finished picture, so this must come after the
    // drawing.
    target->update_mipmaps();
}

}  // namespace Effects
