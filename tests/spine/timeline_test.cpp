// Scene selection by beat, the per-frame GL baseline and the quit request.
#include <GL/glew.h>
#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo/timeline.h"
#include "scenes/scene/scene.h"
#include "support/death.h"
#include "support/gl_context.h"

namespace {

// A scene that records its slot calls into a shared log.
class RecordingScene : public Scene {
public:
    // The beats belong to the base class, so they are assigned in the body, not the initialiser
    // list. Both pointers are kept as given: the name and the log must outlive the scene.
    RecordingScene(const char* name, float start, float end, std::vector<std::string>* log)
        : name_(name), log_(log) {
        start_beat = start;
        end_beat = end;
    }
    // The base version ends the process, as BasePlaceholdersAreFatal checks, so a scene used for
    // logging has to replace it, and render too.
    void init() override {}
    void resize(int w, int h) override {
        Scene::resize(w, h);
        log_->push_back(std::string(name_) + ".resize " + std::to_string(w) + "x" +
                        std::to_string(h));
    }
    void render() override { log_->push_back(std::string(name_) + ".render"); }

private:
    const char* name_;
    std::vector<std::string>* log_;
};

// Builds fresh scenes for each beat, so nothing carries over between calls. The log is declared
// first because the scenes point to it. The interval of present lies inside that of city, which
// gives beats with two active scenes.
std::vector<std::string> frame_at(float beat) {
    std::vector<std::string> log;
    RecordingScene intro("intro", 0, 20, &log), city("city", 20, 148, &log),
        present("present", 68, 108, &log);
    std::vector<Scene*> scenes = {&intro, &city, &present};
    render_timeline(scenes, beat, 800, 600);
    return log;
}

}  // namespace

TEST(Timeline, IntervalsStartInclusiveEndExclusiveInListOrder) {
    test_gl_context(64, 64);
    using L = std::vector<std::string>;
    EXPECT_EQ(frame_at(-0.01f), L{});
    EXPECT_EQ(frame_at(0.0f), (L{"intro.resize 800x600", "intro.render"}));
    EXPECT_EQ(frame_at(19.99f), (L{"intro.resize 800x600", "intro.render"}));
    EXPECT_EQ(frame_at(20.0f), (L{"city.resize 800x600", "city.render"}));
    // Beat 68 is in city [20, 148) and in present [68, 108), so both draw, in list order, each
    // resized just before its render.
    EXPECT_EQ(frame_at(68.0f), (L{"city.resize 800x600", "city.render", "present.resize 800x600",
                                  "present.render"}));
    EXPECT_EQ(frame_at(108.0f), (L{"city.resize 800x600", "city.render"}));
    EXPECT_EQ(frame_at(148.0f), L{});
}

TEST(Timeline, ResetGlStateRestoresTheBaseline) {
    test_gl_context(64, 64);
    RecordingScene* scene = nullptr;
    std::vector<std::string> log;
    RecordingScene s("s", 0, 1, &log);
    scene = &s;
    // Leave state behind the way a previous scene might.
    glEnable(GL_BLEND);
    glEnable(GL_LIGHT3);
    glEnable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    GLuint tex[2];
    glGenTextures(2, tex);
    // Textures are left on units 3 and 0, so clearing just the active unit would not pass the loop
    // below.
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, tex[0]);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tex[1]);
    GLuint program = glCreateProgram();
    GLuint vs = glCreateShader(GL_VERTEX_SHADER);
    const char* src = "void main() { gl_Position = ftransform(); }";
    glShaderSource(vs, 1, &src, nullptr);
    glCompileShader(vs);
    glAttachShader(program, vs);
    glLinkProgram(program);
    glUseProgram(program);

    scene->reset_gl_state();

    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT3));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_NORMALIZE));
    EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
    // Starts at -1, so a query that writes nothing cannot pass for an unbound texture.
    GLint bound = -1;
    for (int unit = 0; unit < 6; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(bound, 0) << "unit " << unit;
    }
    glGetIntegerv(GL_ACTIVE_TEXTURE, &bound);
    EXPECT_EQ(bound, GL_TEXTURE5);  // restored below; the scene left unit 0 active
    glActiveTexture(GL_TEXTURE0);
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);
    // GL's default diffuse colour for light 0 is white, so a zero read back shows that the reset
    // sets it itself.
    GLfloat diffuse[4] = {1, 1, 1, 1};
    glGetLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    EXPECT_EQ(diffuse[0], 0.0f);
    glDeleteProgram(program);
    glDeleteShader(vs);
    glDeleteTextures(2, tex);
}

TEST(Timeline, BaseResizeLetterboxesViewportAndScissor) {
    test_gl_context(64, 64);
    std::vector<std::string> log;
    RecordingScene s("s", 0, 1, &log);
    s.resize(1280, 1024);
    GLint viewport[4], scissor[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    EXPECT_EQ(viewport[0], 0);
    // The picture takes 719 of the 1024 rows, starting 152 from the bottom: it ends at 152 + 719 =
    // 871, leaving 153 rows above.
    EXPECT_EQ(viewport[1], 152);
    EXPECT_EQ(viewport[2], 1280);
    EXPECT_EQ(viewport[3], 719);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(scissor[i], viewport[i]);
    EXPECT_EQ(s.picture_width, 1280);
    EXPECT_EQ(s.picture_height, 719);
    EXPECT_EQ(s.viewport_height, 1024);
}

TEST(Timeline, MusicEndPushesOneQuitRequest) {
    test_gl_context(64, 64);
    SDL_Event e;
    // Empties the queue first, or a quit event left from earlier would be counted.
    while (SDL_PollEvent(&e)) {
    }
    signal_music_end(true);
    // Repeated false reports must not add further quit events: the four calls together leave one.
    signal_music_end(false);
    signal_music_end(false);
    signal_music_end(false);
    int quits = 0;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) ++quits;
    }
    EXPECT_EQ(quits, 1);
}

TEST(SceneDeathTest, BasePlaceholdersAreFatal) {
    Scene s;
    // Each statement runs in its own child process, so the first exit does not stop the second
    // check.
    EXPECT_FATAL(s.init(), "Error\n\nError in file src/scenes/scene/scene.cpp:");
    EXPECT_FATAL(s.render(), "Error\n\nError in file src/scenes/scene/scene.cpp:");
}
