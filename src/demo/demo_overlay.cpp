// The makers' overlay: a few lines of text in the picture's upper-left
// corner, drawn with the production's font over the finished frame. Only
// the real-time frame draws it (render_frame), never shots or captures.
#include <FTGL/ftgl.h>
#include <GL/glew.h>
#include <GL/glu.h>

#include <algorithm>

#include "demo/demo.h"
#include "demo/timeline.h"
#include "scenes/scene/scene.h"
#include "util/matrix/letterbox.h"
#include "util/music/music.h"

namespace {

const float FONT_PIXELS = 48.0f;  // the face size the assembly gives the font
const int MAX_LOG_LINES = 8;      // of a failed shader reload

}  // namespace

void Demo::draw_overlay() {
    std::vector<std::string> active;
    const float beat = static_cast<float>(music->beats());
    for (size_t i = 0; i < scenes.size(); ++i)
        if (scene_is_active(*scenes[i], beat)) active.push_back(scene_names[i]);
    const std::vector<std::string> lines =
        overlay_lines(beat, music->paused(), active, frame_clock, reload_log, MAX_LOG_LINES);

    const Letterbox box = letterbox(width, height, aspect_ratio);
    // Text about 1/28 of the picture's height, readable at any window size.
    const float line_pixels = std::min(28.0f, std::max(12.0f, box.height / 28.0f));
    const float scale = line_pixels / FONT_PIXELS;
    const float margin = line_pixels * 0.5f;
    float widest = 0.0f;
    for (const std::string& line : lines) widest = std::max(widest, font->Advance(line.c_str()) * scale);
    const float left = box.left + margin;
    const float top = static_cast<float>(box.bottom + box.height) - margin;
    const float bottom = top - line_pixels * 1.25f * lines.size() - margin * 0.5f;

    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glUseProgramObjectARB(0);
    glDisable(GL_VERTEX_PROGRAM_ARB);
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glActiveTextureARB(GL_TEXTURE0_ARB);
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_FOG);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_CUBE_MAP);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluOrtho2D(0.0, width, 0.0, height);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    // A dark box so the text reads over any picture.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(0.0f, 0.0f, 0.0f, 0.65f);
    glBegin(GL_QUADS);
    glVertex2f(left - margin * 0.5f, bottom);
    glVertex2f(left + widest + margin * 0.5f, bottom);
    glVertex2f(left + widest + margin * 0.5f, top + margin * 0.25f);
    glVertex2f(left - margin * 0.5f, top + margin * 0.25f);
    glEnd();

    for (size_t i = 0; i < lines.size(); ++i) {
        // The beat and clock lines in white, the scenes in yellow, a reload
        // log in red.
        if (i == 1)
            glColor4f(1.0f, 0.9f, 0.4f, 1.0f);
        else if (i >= 3)
            glColor4f(1.0f, 0.45f, 0.4f, 1.0f);
        else
            glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        glPushMatrix();
        glTranslatef(left, top - line_pixels * (1.25f * i + 1.0f), 0.0f);
        glScalef(scale, scale, 1.0f);
        font->Render(lines[i].c_str());
        glPopMatrix();
    }

    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}
