// Pictures of a scene built in code (a ground plane, two boxes, one point
// light) drawn through the registry's programs as the model scenes hand them
// over: with shadows the ground behind the tall box is dark and everything
// else is lit; unshadowed the same ground is lit. The pictures are saved
// beside the build's demo folder for a look.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "scenedraw/draw_fixtures.h"
#include "scenes/scene/model_setup.h"
#include "support/gl_context.h"

namespace {
const int WIDTH = DRAW_TEST_WIDTH, HEIGHT = DRAW_TEST_HEIGHT;

// Gives `scene` one camera at `eye` looking at `target`, the model programs
// and the test window's viewport.
void view_scene(Objects3D& scene, const Vector4& eye, const Vector4& target) {
    Camera* camera = new Camera();
    camera->look_at(eye.x, eye.y, eye.z, target.x, target.y, target.z, 0, 0);
    camera->znear = 0.5f;
    camera->zfar = 50;
    scene.cameras.emplace_back(camera);
    scene.cur_cam = 0;
    hand_model_programs(scene, test_registry());
    scene.set_viewport(WIDTH, HEIGHT, (float)WIDTH / HEIGHT);
}

struct ShadowScene {
    Objects3D scene;
    std::unique_ptr<Texture> green;
    Light* light = nullptr;

    // Ground grey (material 0), tall box red (1) at the origin, small box
    // textured green (2) off to the side, light up and to the left.
    ShadowScene() {
        draw_test_setup();
        add_plain_material(scene, "ground", 0.8f, 0.8f, 0.8f);
        add_plain_material(scene, "red", 0.9f, 0.2f, 0.1f);
        Material* white = add_plain_material(scene, "textured", 1, 1, 1);
        green = solid_texture(40, 220, 60);
        white->texture = green.get();
        add_ground(scene, "ground", 6, 0);
        add_box(scene, "tall", 0, 0, 0.75f, 0.75f, 0.75f, 0.75f, 1);
        GeomObject* small = add_box(scene, "small", 2.5f, 2.5f, 0.5f, 0.5f, 0.5f, 0.5f, 2);
        small->textured = true;
        light = new Light();
        light->id = "lamp";
        light->set_position(-4, -1, 5);
        light->diffuse = Vector4{1, 1, 1, 1};
        light->shadow_map_size = 512;
        light->fit_shadow_to_box(Vector4{-6, -6, 0, 1}, Vector4{6, 6, 2, 1});
        scene.lights.emplace_back(light);
        view_scene(scene, Vector4{0, -9, 8, 1}, Vector4{1, 0, 0, 1});
    }
};

TestPixel pixel_at(const Objects3D& scene, float x, float y, float z) {
    int wx = 0, wy = 0;
    window_position(*scene.cameras[0], x, y, z, &wx, &wy);
    return test_read_pixel(wx, wy);
}

// Ground pixels must be grey: the three channels close together (a garbage
// colour of the renderer shows as channels at 0 or 255).
void expect_grey(const TestPixel& p) {
    EXPECT_NEAR(p.r, p.g, 6);
    EXPECT_NEAR(p.g, p.b, 6);
}

// The boxes' tops are lit in their own colours (the green one through its
// texture), not shadowed by themselves.
void expect_boxes_lit(const Objects3D& scene) {
    const TestPixel red_top = pixel_at(scene, 0, 0, 1.5f);
    EXPECT_GT(red_top.r, 150);
    EXPECT_LT(red_top.g, red_top.r / 2);
    const TestPixel green_top = pixel_at(scene, 2.5f, 2.5f, 1);
    EXPECT_GT(green_top.g, 120);
    EXPECT_LT(green_top.r, green_top.g / 2);
}

// Draws the scene into a cleared window and saves the picture beside the
// demo folder.
void draw_and_save(Objects3D& scene, bool with_shadows, const char* name) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    scene.draw(with_shadows);
    ASSERT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    save_window_png(std::string(PLUVOS_DEMO_DIR) + "/../" + name, WIDTH, HEIGHT);
}
}  // namespace

TEST(ShadowPicture, ShadowedDrawDarkensTheGroundBehindTheBox) {
    ShadowScene s;
    draw_and_save(s.scene, true, "scenedraw_shadowed.png");

    EXPECT_TRUE(s.light->casts_shadows);
    EXPECT_NE(s.light->shadow_texture, 0u);
    // (1.2, 0.3) sees the light only through the tall box; (1.2, -2.5) and
    // (-3, 2) see it freely.
    const TestPixel shadowed = pixel_at(s.scene, 1.2f, 0.3f, 0);
    const TestPixel lit = pixel_at(s.scene, 1.2f, -2.5f, 0);
    const TestPixel lit_far = pixel_at(s.scene, -3, 2, 0);
    expect_grey(shadowed);
    expect_grey(lit);
    expect_grey(lit_far);
    // Shadowed: the ambient pass alone, 0.2 x 0.8 of full scale.
    EXPECT_NEAR(shadowed.g, 41, 8);
    EXPECT_GT(lit.g, shadowed.g + 80);
    EXPECT_GT(lit_far.g, shadowed.g + 80);
    expect_boxes_lit(s.scene);
    // The depth function stays less-or-equal and face culling on.
    GLint depth_func = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &depth_func);
    EXPECT_EQ(depth_func, GL_LEQUAL);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
}

TEST(ShadowPicture, UnshadowedDrawLightsTheSameGround) {
    ShadowScene s;
    draw_and_save(s.scene, false, "scenedraw_unshadowed.png");

    EXPECT_FALSE(s.light->casts_shadows);
    EXPECT_EQ(s.light->shadow_texture, 0u);
    const TestPixel behind = pixel_at(s.scene, 1.2f, 0.3f, 0);
    const TestPixel lit = pixel_at(s.scene, 1.2f, -2.5f, 0);
    expect_grey(behind);
    expect_grey(lit);
    EXPECT_GT(behind.g, 41 + 80);
    EXPECT_NEAR(behind.g, lit.g, 40);
    expect_boxes_lit(s.scene);
}

TEST(ShadowPicture, TransparentBoxCastsNoShadow) {
    ShadowScene s;
    s.scene.materials[1]->diffuse.w = 0.98f;
    s.scene.draw(true);
    ASSERT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    const TestPixel behind = pixel_at(s.scene, 1.2f, 0.3f, 0);
    EXPECT_GT(behind.g, 41 + 80);
}

// The first light's pass takes the ambient pass's place only where that
// leaves the picture as it was: every drawn object opaque, blending that
// adds an opaque colour times one, programs paired for it.
TEST(ShadowPicture, AmbientPassJoinsTheFirstLightOnlyForOpaqueObjects) {
    struct Case {
        const char* name;
        void (*change)(ShadowScene& s);
        int light;  // the expected answer of ambient_light_for_draw
    };
    const Case cases[] = {
        {"all opaque", [](ShadowScene&) {}, 0},
        {"a transparent material", [](ShadowScene& s) { s.scene.materials[1]->diffuse.w = 0.5f; }, -1},
        {"alpha lowered by color_add",
         [](ShadowScene& s) { s.scene.materials[1]->color_add.w = -0.02f; }, -1},
        {"a transparent object on a hidden node",
         [](ShadowScene& s) {
             s.scene.materials[1]->diffuse.w = 0.5f;
             s.scene.set_node_visible("tall", false);
         },
         0},
        {"a texture with alpha",
         [](ShadowScene& s) {
             s.green = solid_texture(40, 220, 60, 128);
             s.scene.materials[2]->texture = s.green.get();
         },
         -1},
        {"programs not paired for it", [](ShadowScene& s) { s.scene.ambient_in_light_pass = false; }, -1},
        {"blending by the picture's colour",
         [](ShadowScene&) {
             glEnable(GL_BLEND);
             glBlendFunc(GL_DST_COLOR, GL_ZERO);
         },
         -1},
        {"additive blending",
         [](ShadowScene&) {
             glEnable(GL_BLEND);
             glBlendFunc(GL_ONE, GL_ONE);
         },
         0},
        {"an ambient light first",
         [](ShadowScene& s) {
             Light* ambient = new Light();
             ambient->type = LIGHT_AMBIENT;
             s.scene.lights.insert(s.scene.lights.begin(), std::unique_ptr<Light>(ambient));
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShadowScene s;
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        c.change(s);
        EXPECT_EQ(s.scene.ambient_light_for_draw(), c.light);
    }
}

// The window's pixels, RGBA rows from the bottom.
std::vector<unsigned char> read_window() {
    std::vector<unsigned char> pixels(WIDTH * HEIGHT * 4);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// Drawn in the ambient pass's place, the first light's pass gives the picture
// of the two passes, to rounding: seen from above, and from below the ground,
// whose back face gets the ambient colours only (the light's own ambient
// colour included) and no light.
TEST(ShadowPicture, AmbientInTheLightPassGivesTheSeparatePassesPicture) {
    struct View {
        const char* name;
        Vector4 eye;
    };
    const View views[] = {{"from above", {0, -9, 8, 1}}, {"from below the ground", {0, -9, -6, 1}}};
    for (const View& view : views) {
        SCOPED_TRACE(view.name);
        std::vector<unsigned char> pictures[2];
        for (int joined = 0; joined < 2; joined++) {
            ShadowScene s;
            s.light->ambient = Vector4{0.3f, 0.3f, 0.3f, 1};
            *s.scene.cameras[0] = Camera();
            s.scene.cameras[0]->look_at(view.eye.x, view.eye.y, view.eye.z, 1, 0, 0, 0, 0);
            s.scene.cameras[0]->znear = 0.5f;
            s.scene.cameras[0]->zfar = 50;
            s.scene.ambient_in_light_pass = joined == 1;
            ASSERT_EQ(s.scene.ambient_light_for_draw(), joined ? 0 : -1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            s.scene.draw(true);
            ASSERT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
            pictures[joined] = read_window();
        }
        int largest = 0, grey = 0;
        for (size_t i = 0; i < pictures[0].size(); i++) {
            if (i % 4 == 3) continue;
            largest = std::max(largest, std::abs(pictures[0][i] - pictures[1][i]));
            if (pictures[0][i] > 20) grey++;
        }
        EXPECT_LE(largest, 1);
        EXPECT_GT(grey, WIDTH * HEIGHT / 4);  // the ground fills much of the view
    }
}

// An unshadowed draw through the registry's per-pixel program lights with
// every light of the scene, the last one included, and leaves out the GL
// lights past them, which the draw switched off: a light left coloured by an
// earlier draw must not light this one.
TEST(UnshadowedPicture, EveryLightOfTheSceneAndNoLightPastThem) {
    draw_test_setup();
    Objects3D scene;
    add_plain_material(scene, "white", 1, 1, 1);
    add_ground(scene, "ground", 6, 0);
    const Vector4 colours[2] = {{0, 0, 0.3f, 1}, {0.9f, 0, 0, 1}};
    for (const Vector4& colour : colours) {
        Light* light = new Light();
        light->set_position(0, 0, 4);
        light->diffuse = colour;
        scene.lights.emplace_back(light);
    }
    view_scene(scene, Vector4{0, -0.01f, 6, 1}, Vector4{0, 0, 0, 1});
    const float green[4] = {0, 1, 0, 1};
    glLightfv(GL_LIGHT2, GL_DIFFUSE, green);  // as an earlier draw left it
    const float no_ambient[4] = {0, 0, 0, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, no_ambient);  // only the lights show
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    scene.draw(false);
    const TestPixel p = test_read_pixel(WIDTH / 2, HEIGHT / 2);
    EXPECT_GT(p.r, 100);  // the second light
    EXPECT_GT(p.b, 20);   // the first
    EXPECT_LT(p.g, 20);   // not the stale third
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}
