// Scene drawing without programs (the fixed-function pipeline) through the
// identity projection: which nodes and objects are drawn, their winding,
// depth writes of transparent objects, the program chosen per pass, and the
// fatal cases. Quads are placed in clip space by their nodes' matrices.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include "scenedraw/draw_fixtures.h"
#include "scenemodel/scene_fixtures.h"
#include "support/death.h"
#include "support/gl_context.h"

namespace {

// A square of half-size 0.2 around (x, y) at depth z, counter-clockwise as
// seen by the identity projection, on a new node below `parent`.
Node* add_quad(Objects3D& scene, const char* id, int parent, float x, float y, float z = 0,
               int material_index = 0) {
    if (!scene.master_node) add_node(scene, "Master node", -1);
    Node* node = add_node(scene, id, parent, translation(x, y, z));
    const float s = 0.2f;
    GeomObject* quad = add_object(scene, node, id, {-s, -s, 0, s, -s, 0, s, s, 0, -s, s, 0},
                                  {0, 0, 1}, {}, {0, 1, 2, 0, 2, 3}, {0, 0, 0, 0, 0, 0}, {});
    quad->material_index = material_index;
    return node;
}

// Window pixel of a clip-space point (identity matrices, full viewport).
TestPixel clip_pixel(float x, float y) {
    return test_read_pixel((int)((x + 1) / 2 * DRAW_TEST_WIDTH),
                           (int)((y + 1) / 2 * DRAW_TEST_HEIGHT));
}

bool drawn_at(float x, float y) { return clip_pixel(x, y).r > 128; }

// Fixed-function white: lighting off, so each object shows the white
// current colour that draw_object sets.
void setup_unlit() {
    draw_test_setup();
    glDisable(GL_LIGHTING);
}

}  // namespace

TEST(Draw, NodeFlagsDecideWhatIsDrawn) {
    setup_unlit();
    Objects3D scene, linked;
    add_plain_material(scene, "white", 1, 1, 1);
    add_plain_material(linked, "white", 1, 1, 1);
    Node* disabled = add_quad(scene, "disabled", 0, -0.5f, 0.5f);
    add_quad(scene, "below_disabled", disabled->this_index, 0.5f, 0);  // at (0, 0.5)
    Node* hidden = add_quad(scene, "hidden", 0, -0.5f, -0.5f);
    add_quad(scene, "below_hidden", hidden->this_index, 1, 0);  // at (0.5, -0.5)
    add_quad(scene, "plain", 0, 0.5f, 0.5f);
    disabled->enabled = false;
    hidden->visible = false;
    add_quad(linked, "linked", 0, -0.5f, 0);
    scene.linked_scenes.push_back(&linked);
    const int depth = modelview_depth();
    scene.draw(false);
    EXPECT_EQ(modelview_depth(), depth);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);

    EXPECT_FALSE(drawn_at(-0.5f, 0.5f));  // disabled: neither its objects...
    EXPECT_FALSE(drawn_at(0, 0.5f));      // ...nor its descendants
    EXPECT_FALSE(drawn_at(-0.5f, -0.5f)); // hidden: not its own objects...
    EXPECT_TRUE(drawn_at(0.5f, -0.5f));   // ...but its children
    EXPECT_TRUE(drawn_at(0.5f, 0.5f));
    EXPECT_TRUE(drawn_at(-0.5f, 0));      // the linked scene, with its own records
    EXPECT_FALSE(drawn_at(0, 0));
}

TEST(Draw, MirroredNodesFlipTheWinding) {
    setup_unlit();
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    Objects3D scene;
    add_plain_material(scene, "white", 1, 1, 1);
    Node* mirrored = add_quad(scene, "mirrored", 0, -0.5f, 0);
    Node* twice = add_quad(scene, "twice", mirrored->this_index, 1, 0.5f);  // at (0.5, 0.5)
    add_quad(scene, "under_mirrored", mirrored->this_index, 0.5f, -0.5f);  // at (0, -0.5)
    add_quad(scene, "plain", 0, 0.5f, -0.5f);
    mirrored->mirrored = true;
    twice->mirrored = true;
    scene.draw(false);
    glDisable(GL_CULL_FACE);

    // The quads face the viewer counter-clockwise: where the winding is
    // flipped they are back faces and culled.
    EXPECT_FALSE(drawn_at(-0.5f, 0));
    EXPECT_FALSE(drawn_at(0, -0.5f));
    EXPECT_TRUE(drawn_at(0.5f, 0.5f));  // two mirrored nodes cancel out
    EXPECT_TRUE(drawn_at(0.5f, -0.5f));
    GLint front = 0;
    glGetIntegerv(GL_FRONT_FACE, &front);
    EXPECT_EQ(front, GL_CCW);  // the master node's objects: its own winding
}

TEST(Draw, TransparentObjectsWriteNoDepth) {
    // Emission colours through fixed-function lighting without lights: the
    // front quad is red, the one behind it blue. Children are drawn before
    // their parent's objects, so the front quad comes first.
    for (float alpha : {0.98f, 0.99f}) {
        SCOPED_TRACE(alpha);
        draw_test_setup();
        Objects3D scene;
        Material* red = add_plain_material(scene, "red", 0, 0, 0, alpha);
        red->emission = Vector4{1, 0, 0, 1};
        Material* blue = add_plain_material(scene, "blue", 0, 0, 0);
        blue->emission = Vector4{0, 0, 1, 1};
        Node* back = add_quad(scene, "back", 0, 0, 0, 0.5f, 1);
        add_quad(scene, "front", back->this_index, 0, 0, -1, 0);  // at z = -0.5
        scene.draw(false);
        const TestPixel p = clip_pixel(0, 0);
        if (alpha < 0.99f) {
            EXPECT_GT(p.b, 200);  // the front quad left no depth behind
        } else {
            EXPECT_GT(p.r, 200);
            EXPECT_LT(p.b, 50);
        }
        GLboolean depth_mask = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_mask);
        EXPECT_EQ(depth_mask, GL_TRUE);
    }
}

// A shadowed draw lays down the ambient pass's depths before it (so that
// pass shades only the nearest surfaces): the picture must be the one of the
// ambient pass alone, transparent objects still leaving no depth behind and
// the colour writes switched back on after.
TEST(Draw, ShadowedDrawKeepsThePictureOfItsAmbientPass) {
    for (float alpha : {0.98f, 0.99f}) {
        SCOPED_TRACE(alpha);
        draw_test_setup();
        glDisable(GL_BLEND);
        Objects3D scene;
        Material* red = add_plain_material(scene, "red", 0, 0, 0, alpha);
        red->emission = Vector4{1, 0, 0, 1};
        Material* blue = add_plain_material(scene, "blue", 0, 0, 0);
        blue->emission = Vector4{0, 0, 1, 1};
        // Seen from above: the red quad is nearer and drawn first (a child).
        Node* back = add_quad(scene, "back", 0, 0, 0, 0, 1);
        add_quad(scene, "front", back->this_index, 0, 0, 0.5f, 0);
        Light* ambient = new Light();
        ambient->type = LIGHT_AMBIENT;
        scene.lights.emplace_back(ambient);
        Camera* camera = new Camera();
        camera->look_at(0, -0.01f, 3, 0, 0, 0, 0, 0);
        scene.cameras.emplace_back(camera);
        scene.cur_cam = 0;
        scene.set_viewport(DRAW_TEST_WIDTH, DRAW_TEST_HEIGHT,
                           (float)DRAW_TEST_WIDTH / DRAW_TEST_HEIGHT);
        scene.draw(true);
        const TestPixel p = test_read_pixel(DRAW_TEST_WIDTH / 2, DRAW_TEST_HEIGHT / 2);
        if (alpha < 0.99f) {
            EXPECT_GT(p.b, 200);  // the blue quad behind was drawn over it
            EXPECT_LT(p.r, 50);
        } else {
            EXPECT_GT(p.r, 200);  // the nearer red quad hides the later blue one
            EXPECT_LT(p.b, 50);
        }
        GLboolean colour_mask[4] = {GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE};
        glGetBooleanv(GL_COLOR_WRITEMASK, colour_mask);
        for (GLboolean m : colour_mask) EXPECT_EQ(m, GL_TRUE);
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    }
}

TEST(Draw, HiddenObjectChangesNoGlState) {
    draw_test_setup();
    Objects3D scene;
    add_plain_material(scene, "white", 1, 1, 1);
    GeomObject* cube = make_cube(scene);
    cube->visible = false;
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_TEXTURE_2D);
    glColor4f(0.25f, 0.5f, 0.75f, 1);
    const int depth = modelview_depth();
    scene.draw_object(0);
    EXPECT_EQ(cube->vertex_buffer, 0u);
    EXPECT_EQ(modelview_depth(), depth);
    EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    float colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(colour[1], 0.5f);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_TEXTURE_2D);

    // Shown again, its first draw creates its buffers.
    cube->visible = true;
    scene.draw_object(0);
    EXPECT_NE(cube->vertex_buffer, 0u);
    EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL));
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST(Draw, ProgramPerModeAndTexturedFlag) {
    Objects3D scene;
    ShaderProgram programs[7];  // empty programs: only their addresses matter
    scene.normal_program = &programs[0];
    scene.depth_program = &programs[2];
    scene.ambient_program = &programs[3];
    scene.ambient_tex_program = &programs[4];
    scene.light_program = &programs[5];
    scene.light_tex_program = &programs[6];
    struct Case {
        int mode;
        bool textured;
        ShaderProgram* expected;
    } cases[] = {
        {DRAW_NORMAL, false, &programs[0]},
        {DRAW_NORMAL, true, nullptr},  // no fall-back to the untextured slot
        {DRAW_AMBIENT, false, &programs[3]}, {DRAW_AMBIENT, true, &programs[4]},
        {DRAW_DEPTH, false, &programs[2]},   {DRAW_DEPTH, true, &programs[2]},
        {DRAW_LIGHT, false, &programs[5]},   {DRAW_LIGHT, true, &programs[6]},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scene.program_for(c.mode, c.textured), c.expected)
            << c.mode << " " << c.textured;
}

TEST(Draw, ShadowedDrawOfAnAmbientOnlySceneRunsTheAmbientPass) {
    setup_unlit();
    Objects3D scene;
    add_plain_material(scene, "white", 1, 1, 1);
    add_quad(scene, "quad", 0, 0, 0);
    Light* ambient = new Light();
    ambient->type = LIGHT_AMBIENT;
    scene.lights.emplace_back(ambient);
    Camera* camera = new Camera();
    camera->look_at(0, -1, 5, 0, 0, 0, 0, 0);
    scene.cameras.emplace_back(camera);
    scene.cur_cam = 0;
    scene.set_viewport(DRAW_TEST_WIDTH, DRAW_TEST_HEIGHT, (float)DRAW_TEST_WIDTH / DRAW_TEST_HEIGHT);
    scene.draw(true);
    EXPECT_FALSE(ambient->casts_shadows);
    EXPECT_EQ(ambient->shadow_texture, 0u);
    EXPECT_TRUE(clip_pixel(0, 0).r > 128);  // seen from above through the camera
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST(DrawDeathTest, FatalCases) {
    // Each child opens its own window: a forked GL context is not usable.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Objects3D scene;
    add_plain_material(scene, "white", 1, 1, 1);
    GeomObject* cube = make_cube(scene);
    EXPECT_FATAL(
        {
            test_gl_context(DRAW_TEST_WIDTH, DRAW_TEST_HEIGHT);
            scene.draw(true);
        },
        "No camera defined! Needed for shadows");
    scene.cameras.emplace_back(new Camera());
    scene.cameras.emplace_back(new Camera());
    EXPECT_FATAL(
        {
            test_gl_context(DRAW_TEST_WIDTH, DRAW_TEST_HEIGHT);
            scene.draw(true);
        },
        "cur_cam -1 out of range for 2 cameras!");
    EXPECT_FATAL(
        {
            test_gl_context(DRAW_TEST_WIDTH, DRAW_TEST_HEIGHT);
            scene.draw_node(scene.master_node, false, 4, 0);
        },
        "Unsupported draw mode 4");
    cube->material_index = 1;
    EXPECT_FATAL(
        {
            test_gl_context(DRAW_TEST_WIDTH, DRAW_TEST_HEIGHT);
            scene.draw(false);
        },
        "Material index 1 of object \"cube\" is out of range for 1 materials");
    cube->material_index = 0;
    cube->textured = true;
    EXPECT_FATAL(
        {
            test_gl_context(DRAW_TEST_WIDTH, DRAW_TEST_HEIGHT);
            scene.draw(false);
        },
        "Object cube is textured but its material white has no texture");
}
