// Pictures of every production model drawn with shadows through the
// registry's programs, as its scene sees it: through the file's camera (the
// cast models through a camera placed as the presentation places it, the
// city through its two camera flights) at a few animation times. The
// pictures are saved under build/model_pictures/ for a look; each must show
// the model over most of the view, in real colours.
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <memory>
#include <string>

#include "collada/production_models.h"
#include "scenedraw/draw_fixtures.h"
#include "scenes/scene/model_setup.h"
#include "util/data/datafile.h"

namespace {

const int WIDTH = DRAW_TEST_WIDTH, HEIGHT = DRAW_TEST_HEIGHT;

std::string picture_dir() {
    const std::string dir = std::string(PLUVOS_DEMO_DIR) + "/../model_pictures";
    mkdir(dir.c_str(), 0755);
    return dir;
}

// Loads a production model with the programs, loop and light its scene
// gives it: a shadow-casting default light when the file has none.
void load_model(Objects3D& model, const std::string& name) {
    draw_test_setup();
    ASSERT_TRUE(model.load(production_model_path(name).c_str()));
    hand_model_programs(model, test_registry());
    loop_model_animation(model);
    Vector4 lo, hi;
    model.get_bounds(nullptr, lo, hi);
    if (model.lights.empty()) add_default_light(model, inspection_light_position(model));
    for (std::unique_ptr<Light>& light : model.lights) {
        light->shadow_map_size = 512;
        light->fit_shadow_to_box(lo, hi);
        light->casts_shadows = true;
        light->create_shadow_map();
    }
    model.set_viewport(WIDTH, HEIGHT, (float)WIDTH / HEIGHT);
}

// Draws at `time` into a cleared window, saves the picture and checks it:
// at least `min_cover` of the pixels differ from the clear colour, and the
// picture has real colours (not the renderer's 0-or-255 garbage).
void draw_and_check(Objects3D& model, float time, const std::string& label, float min_cover) {
    model.animate(time);
    glClearColor(0.05f, 0.05f, 0.05f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    model.draw(true);
    save_window_png(picture_dir() + "/" + label + ".png", WIDTH, HEIGHT);
    std::vector<unsigned char> rgb(3 * WIDTH * HEIGHT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    int covered = 0, mid_tones = 0;
    for (int i = 0; i < WIDTH * HEIGHT; i++) {
        const unsigned char* p = &rgb[3 * i];
        if (std::abs(p[0] - 13) + std::abs(p[1] - 13) + std::abs(p[2] - 13) > 12) covered++;
        for (int k = 0; k < 3; k++) mid_tones += p[k] > 20 && p[k] < 235;
    }
    EXPECT_GT(covered, min_cover * WIDTH * HEIGHT) << label;
    EXPECT_GT(mid_tones, WIDTH * HEIGHT / 10) << label;
}

struct Shot {
    const char* file;
    bool presentation_camera;  // placed around the model instead of the file's camera
    float times[2];
    float min_cover;
    // What the scene changes after loading (panels shown one at a time, the
    // party's extra lights and guests), or null.
    void (*scene_setup)(Objects3D&);
};

void intro_setup(Objects3D& model) { model.find_geom_object("pluvo_img-lib")->visible = false; }

void outro_setup(Objects3D& model) {
    model.set_node_visible("music_img", false);
    model.set_node_visible("art_img", false);
}

void party_setup(Objects3D& model) {
    while (model.lights.size() > 1) model.lights.pop_back();
    model.set_subtree_visible(false, nullptr);
    model.set_node_visible("loft03", true);
}

class ModelPicture : public ::testing::TestWithParam<Shot> {};

std::string shot_label(const ::testing::TestParamInfo<Shot>& info) {
    return production_model_label(info.param.file);
}

}  // namespace

TEST_P(ModelPicture, ShowsTheModel) {
    const Shot& shot = GetParam();
    Objects3D model;
    load_model(model, shot.file);
    if (shot.scene_setup) shot.scene_setup(model);
    if (shot.presentation_camera) {
        // The presentation's camera circles at 0.75 * 1.1 of the model's
        // size from its centre, as high as it is far.
        const Vector4 c = model.get_center(nullptr);
        const float d = model.get_size(nullptr) * 0.75f * 1.1f;
        Camera& camera = *model.cameras[0];
        camera.look_at(c.x + d * 0.5f, c.y - d * 0.87f, c.z + d, c.x, c.y, c.z, 0, 0);
    }
    const std::string label = production_model_label(shot.file);
    for (int k = 0; k < 2; k++)
        draw_and_check(model, shot.times[k], label + "_" + std::to_string(k), shot.min_cover);
}

INSTANTIATE_TEST_SUITE_P(
    Production, ModelPicture,
    ::testing::Values(Shot{"intro.dae", false, {0.5f, 5.0f}, 0.3f, intro_setup},
                      Shot{"pluvo_walk.dae", true, {0.0f, 0.6f}, 0.1f, nullptr},
                      Shot{"bot_green_run.dae", true, {0.0f, 0.3f}, 0.1f, nullptr},
                      Shot{"highbot_walk.dae", true, {0.0f, 0.9f}, 0.1f, nullptr},
                      Shot{"smallbot_walk.dae", true, {0.0f, 0.4f}, 0.1f, nullptr},
                      Shot{"businessparty.dae", false, {0.0f, 1.0f}, 0.15f, party_setup},
                      Shot{"bots_brainwaves.dae", false, {0.0f, 2.0f}, 0.2f, nullptr},
                      Shot{"greetings.dae", false, {0.0f, 8.0f}, 0.3f, nullptr},
                      Shot{"outro.dae", false, {0.0f, 3.0f}, 0.3f, outro_setup}),
    shot_label);

// The city through the two flights, each loaded on its own and its camera
// copied into the city model at the flight's times.
TEST(ModelPicture, CityThroughBothFlights) {
    Objects3D city;
    load_model(city, "city_logo_lights.dae");
    ASSERT_TRUE(city.cameras.empty());
    for (int f = 1; f <= 2; f++) {
        Objects3D flight;
        ASSERT_TRUE(flight.load(production_model_path("citycam" + std::to_string(f) + ".dae").c_str()));
        ASSERT_EQ(flight.cameras.size(), 1u);
        flight.compute_animation_length();
        const float times[3] = {1.0f, flight.animation_length * 0.5f, flight.animation_length - 1};
        for (int k = 0; k < 3; k++) {
            flight.animate(times[k]);
            city.cameras.clear();
            city.cameras.emplace_back(new Camera(*flight.cameras[0]));
            city.cameras[0]->znear = 100;
            city.cameras[0]->zfar = 500000;
            city.cur_cam = 0;
            // The second flight ends looking up at the logo over the
            // towers' tops: more sky there.
            draw_and_check(city, 0, "city_flight" + std::to_string(f) + "_" + std::to_string(k),
                           f == 2 && k == 2 ? 0.2f : 0.3f);
        }
    }
}
