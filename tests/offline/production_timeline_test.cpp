// The production's assembly: which scenes of its timeline run at a beat and
// in which order, and the shared resources that follow the window.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "demo/demo.h"
#include "demo/timeline.h"
#include "offline/demo_fixture.h"
#include "scenes/scene/scene.h"
#include "support/gl_context.h"
#include "util/ascii/asciiengine.h"
#include "util/fbo/fbo.h"
#include "util/matrix/letterbox.h"

namespace {

// Stands in for one scene of the production's timeline and logs its slots.
class RecordingScene : public Scene {
public:
    // The log is borrowed, not owned: it must outlive the scene, and scenes that share one log
    // leave their calls in it in the order they were made.
    RecordingScene(std::string name, std::vector<std::string>* log)
        : name_(std::move(name)), log_(log) {}
    void init() override {}
    void resize(int w, int h) override {
        Scene::resize(w, h);
        log_->push_back(name_ + ".resize");
    }
    void render() override { log_->push_back(name_ + ".render"); }

private:
    std::string name_;
    std::vector<std::string>* log_;
};

// The slot calls of one frame at `beat` through the production's timeline.
std::vector<std::string> production_frame_at(float beat) {
    std::vector<std::string> log;
    std::vector<std::unique_ptr<RecordingScene>> owned;
    std::vector<Scene*> scenes;
    for (int i = 0; i < PRODUCTION_TIMELINE_LENGTH; ++i) {
        const TimelineSlot& slot = PRODUCTION_TIMELINE[i];
        owned.emplace_back(new RecordingScene(slot.name, &log));
        owned.back()->start_beat = slot.start_beat;
        owned.back()->end_beat = slot.end_beat;
        scenes.push_back(owned.back().get());
    }
    // No scene is filtered out beforehand: which slots are active at the beat is left to
    // render_timeline, so the log shows its choice.
    render_timeline(scenes, beat, 640, 360);
    return log;
}

// Builds the expected log, with each scene resized and then rendered before the next one starts:
// two names A and B give A.resize, A.render, B.resize, B.render.
std::vector<std::string> runs(std::initializer_list<const char*> names) {
    std::vector<std::string> log;
    for (const char* n : names) {
        log.push_back(std::string(n) + ".resize");
        log.push_back(std::string(n) + ".render");
    }
    return log;
}

}  // namespace

TEST(ProductionTimeline, SixScenesInTimelineOrder) {
    struct Expected {
        const char* name;
        float start, end;
    } expected[] = {{"PluvoIntro", 0, 20},       {"CityRise", 20, 148},
                    {"PluvoPresent", 68, 108},   {"PluvoGreetings", 148, 204},
                    {"BrainWaveBots", 204, 252}, {"PluvoCredits", 252, 288}};
    // Stops the test on a different length, since the loop below indexes six entries of both
    // tables.
    ASSERT_EQ(PRODUCTION_TIMELINE_LENGTH, 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_STREQ(PRODUCTION_TIMELINE[i].name, expected[i].name);
        // Exact comparison works because whole beats this small have an exact float value.
        EXPECT_EQ(PRODUCTION_TIMELINE[i].start_beat, expected[i].start);
        EXPECT_EQ(PRODUCTION_TIMELINE[i].end_beat, expected[i].end);
    }
}

TEST(ProductionTimeline, ScenesRunAtTheBoundaries) {
    test_gl_context(640, 360);
    using L = std::vector<std::string>;
    // Intervals include their start and exclude their end: 19.99 still runs the intro, while 20.0
    // runs CityRise alone, with no frame showing both or neither.
    EXPECT_EQ(production_frame_at(19.99f), runs({"PluvoIntro"}));
    EXPECT_EQ(production_frame_at(20.0f), runs({"CityRise"}));
    EXPECT_EQ(production_frame_at(67.99f), runs({"CityRise"}));
    // Where intervals overlap, the earlier table entry runs first, so PluvoPresent draws after
    // CityRise.
    EXPECT_EQ(production_frame_at(68.0f), runs({"CityRise", "PluvoPresent"}));
    EXPECT_EQ(production_frame_at(107.99f), runs({"CityRise", "PluvoPresent"}));
    EXPECT_EQ(production_frame_at(108.0f), runs({"CityRise"}));
    EXPECT_EQ(production_frame_at(147.99f), runs({"CityRise"}));
    EXPECT_EQ(production_frame_at(148.0f), runs({"PluvoGreetings"}));
    EXPECT_EQ(production_frame_at(204.0f), runs({"BrainWaveBots"}));
    EXPECT_EQ(production_frame_at(252.0f), runs({"PluvoCredits"}));
    EXPECT_EQ(production_frame_at(287.99f), runs({"PluvoCredits"}));
    // The end of the last interval is excluded too, so nothing runs. The typed empty vector is
    // needed because a bare pair of braces gives the macro's template no type to deduce.
    EXPECT_EQ(production_frame_at(288.0f), L{});
}

TEST(ProductionTimeline, RenderTargetAndAsciiViewportFollowTheWindow) {
    std::unique_ptr<Demo> demo = make_test_demo(800, 600, {});
    ASSERT_NE(demo, nullptr);
    // make_test_demo has resized the Demo to the window once.
    EXPECT_EQ(demo->render_target->width, 800);
    EXPECT_EQ(demo->render_target->height, 600);
    // The ASCII engine's viewport is the letterboxed picture.
    const Letterbox box = letterbox(800, 600, demo->aspect_ratio);
    EXPECT_EQ(demo->ascii_engine->viewport_width, box.width);
    EXPECT_EQ(demo->ascii_engine->viewport_height, box.height);
    EXPECT_EQ(demo->ascii_engine->viewport_y, box.bottom);
    // A bound that does not come from letterbox(), which the checks above would follow to any
    // value. At the full width of 800, a 16:9 picture is 450 high and passes.
    EXPECT_GT(box.height, 440);
    // A second, different size shows that the resources follow later resizes and do not keep their
    // first dimensions.
    demo->resize(640, 480);
    EXPECT_EQ(demo->render_target->width, 640);
    EXPECT_EQ(demo->render_target->height, 480);
    EXPECT_EQ(demo->ascii_engine->viewport_height, letterbox(640, 480, demo->aspect_ratio).height);
}
