// The inspection shapes: the sphere's vertex lists and the cube's faces
// checked without a window, then draw_box, draw_bounds and draw_lights drawn
// unlit into the window and read back.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>

#include "scenedraw/draw_fixtures.h"
#include "scenemodel/scene_fixtures.h"
#include "support/death.h"
#include "support/gl_context.h"
#include "util/objects3d/prefabs.h"

namespace {
float dot3(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Window pixel of a point of the square -2..2 that draw_in_square shows.
TestPixel square_pixel(float x, float y) {
    return test_read_pixel((int)((x + 2) / 4 * DRAW_TEST_WIDTH),
                           (int)((y + 2) / 4 * DRAW_TEST_HEIGHT));
}

// Unlit white drawing into a cleared window that shows x and y from -2 to
// 2 (z from -2 to 2 as well), looking down the z axis.
void clear_to_square() {
    draw_test_setup();
    glDisable(GL_LIGHTING);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-2, 2, -2, 2, -2, 2);
    glMatrixMode(GL_MODELVIEW);
    glColor4f(1, 1, 1, 1);
}

// A scene of the fixtures' cube (-1..1) with a camera looking down on it
// from above and the viewport set.
struct CubeScene {
    Objects3D scene;
    CubeScene() {
        draw_test_setup();
        add_plain_material(scene, "white", 1, 1, 1);
        make_cube(scene);
        Camera* camera = new Camera();
        camera->look_at(0, -0.01f, 8, 0, 0, 0, 0, 0);
        scene.cameras.emplace_back(camera);
        scene.cur_cam = 0;
        scene.set_viewport(DRAW_TEST_WIDTH, DRAW_TEST_HEIGHT,
                           (float)DRAW_TEST_WIDTH / DRAW_TEST_HEIGHT);
    }
    // Inspection restores the matrices: the camera's projection is set up
    // again to find a point's pixel.
    TestPixel pixel(float x, float y, float z) {
        scene.cameras[0]->setup_projection(scene.viewport_width, scene.viewport_height,
                                           scene.viewport_aspect);
        int wx = 0, wy = 0;
        window_position(*scene.cameras[0], x, y, z, &wx, &wy);
        return test_read_pixel(wx, wy);
    }
};
}  // namespace

TEST(Prefabs, SphereOfTenSlicesAndFiveStacks) {
    const std::vector<ShapePrimitive> sphere = solid_sphere_primitives(2);
    ASSERT_EQ(sphere.size(), 5u);
    const int kinds[5] = {SHAPE_TRIANGLE_FAN, SHAPE_QUAD_STRIP, SHAPE_QUAD_STRIP,
                          SHAPE_QUAD_STRIP, SHAPE_TRIANGLE_FAN};
    const size_t counts[5] = {12, 22, 22, 22, 12};
    size_t total = 0;
    for (int p = 0; p < 5; p++) {
        EXPECT_EQ(sphere[p].kind, kinds[p]) << p;
        EXPECT_EQ(sphere[p].vertices.size(), counts[p]) << p;
        total += sphere[p].vertices.size();
        for (const ShapeVertex& v : sphere[p].vertices) {
            EXPECT_NEAR(dot3(v.normal, v.normal), 1, 1e-6);
            for (int k = 0; k < 3; k++) EXPECT_FLOAT_EQ(v.position[k], 2 * v.normal[k]);
        }
    }
    EXPECT_EQ(total, 12u + 3 * 22 + 12);
    // The caps' centres, the first ring 36 degrees below the top; the top
    // fan starts at +x and goes round counter-clockwise seen from above, so
    // its front faces look outward.
    EXPECT_EQ(sphere[0].vertices[0].position[2], 2.0f);
    EXPECT_EQ(sphere[4].vertices[0].position[2], -2.0f);
    const ShapeVertex& first = sphere[0].vertices[1];
    EXPECT_NEAR(first.position[2], 2 * cos(M_PI / 5), 1e-6);
    EXPECT_NEAR(first.position[0], 2 * sin(M_PI / 5), 1e-6);
    EXPECT_NEAR(first.position[1], 0, 1e-6);
    EXPECT_GT(sphere[0].vertices[2].position[1], 0);
    // The last ring is 36 degrees above the bottom.
    EXPECT_NEAR(sphere[4].vertices[1].position[2], -2 * cos(M_PI / 5), 1e-6);
}

TEST(Prefabs, CubeFacesFaceOutwardInTheirOrder) {
    const float order[6][3] = {{0, -1, 0}, {0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}};
    for (int f = 0; f < 6; f++) {
        SCOPED_TRACE(f);
        const CubeFace& face = UNIT_CUBE_FACES[f];
        for (int k = 0; k < 3; k++) EXPECT_EQ(face.normal[k], order[f][k]);
        for (int c = 0; c < 4; c++) EXPECT_EQ(dot3(face.corners[c], face.normal), 1.0f);
        // Counter-clockwise seen from outside: each turn's cross product
        // points along the normal.
        for (int c = 0; c < 4; c++) {
            const float* a = face.corners[c];
            const float* b = face.corners[(c + 1) % 4];
            const float* d = face.corners[(c + 2) % 4];
            const float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            const float e2[3] = {d[0] - b[0], d[1] - b[1], d[2] - b[2]};
            const float cross[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                    e1[0] * e2[1] - e1[1] * e2[0]};
            EXPECT_GT(dot3(cross, face.normal), 0);
        }
        EXPECT_EQ(face.texcoords[0][0], 0.0f);
        EXPECT_EQ(face.texcoords[2][0], 1.0f);
        EXPECT_EQ(face.texcoords[2][1], 1.0f);
    }
}

TEST(Prefabs, BoxesAndSphereCoverTheirPlaces) {
    clear_to_square();
    draw_box(2, 2, 2, 0, 0, 0);  // exactly the unit cube
    EXPECT_GT(square_pixel(0.9f, 0.9f).r, 200);
    EXPECT_GT(square_pixel(-0.9f, -0.9f).r, 200);
    EXPECT_EQ(square_pixel(1.1f, 0).r, 0);
    EXPECT_EQ(square_pixel(0, -1.1f).r, 0);

    clear_to_square();
    draw_box(1, 0.5f, 1, 1, -1, 0);  // x 0.5..1.5, y -1.25..-0.75
    EXPECT_GT(square_pixel(1.4f, -0.8f).r, 200);
    EXPECT_EQ(square_pixel(0.4f, -1).r, 0);
    EXPECT_EQ(square_pixel(1, -0.7f).r, 0);

    clear_to_square();
    draw_solid_sphere(1.5f);
    EXPECT_GT(square_pixel(0, 0).r, 200);
    EXPECT_GT(square_pixel(1.2f, 0).r, 200);
    EXPECT_EQ(square_pixel(1.2f, 1.2f).r, 0);  // outside the circle
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST(Prefabs, BoundsAreATranslucentBox) {
    CubeScene c;
    const int depth = modelview_depth();
    c.scene.draw_bounds(nullptr);
    EXPECT_EQ(modelview_depth(), depth);
    // Seen from above: the top face's translucent blue added onto black
    // once (the faces behind it fail the depth test it wrote).
    const TestPixel inside = c.pixel(0.3f, 0.3f, 1);
    EXPECT_LT(inside.r, 5);
    EXPECT_NEAR(inside.g, 0.3 * 0.5 * 255, 4);
    EXPECT_NEAR(inside.b, 0.3 * 255, 4);
    EXPECT_EQ(c.pixel(1.5f, 0.3f, 1).b, 0);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST(Prefabs, LightMarkersShareOneRadius) {
    CubeScene c;
    // A node 40 times the cube: its size gives a marker large enough to see.
    Matrix4 scale;
    scale[0] = scale[5] = scale[10] = 40;
    make_cube(c.scene, add_node(c.scene, "big", 0, scale));
    Light* lamp = new Light();
    lamp->set_position(-0.5f, 0.5f, 1.5f);
    lamp->diffuse = Vector4{1, 0.5f, 0, 1};
    c.scene.lights.emplace_back(lamp);
    Light* ambient = new Light();
    ambient->type = LIGHT_AMBIENT;
    ambient->diffuse = Vector4{0, 0, 1, 1};
    c.scene.lights.emplace_back(ambient);
    light_marker_state.sphere_radius = -1;
    const int depth = modelview_depth();
    c.scene.draw_lights("big");
    EXPECT_EQ(modelview_depth(), depth);
    const float radius = 0.005f * 40 * sqrtf(12);
    EXPECT_FLOAT_EQ(light_marker_state.sphere_radius, radius);
    const TestPixel marker = c.pixel(-0.5f, 0.5f, 1.5f + radius);
    EXPECT_GT(marker.r, 200);
    EXPECT_NEAR(marker.g, 128, 3);
    EXPECT_EQ(c.pixel(-0.5f + 2 * radius, 0.5f, 1.5f).r, 0);
    EXPECT_EQ(c.pixel(0, 0, 0).b, 0);  // the ambient light gets no marker

    // Another scene and node later: the same radius.
    Objects3D other;
    make_cube(other);
    other.cameras.emplace_back(new Camera());
    other.cur_cam = 0;
    other.set_viewport(DRAW_TEST_WIDTH, DRAW_TEST_HEIGHT, 1);
    other.draw_lights("cube");
    EXPECT_FLOAT_EQ(light_marker_state.sphere_radius, radius);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST(PrefabsDeathTest, InspectionNeedsACameraAndAViewport) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Objects3D scene;
    make_cube(scene);
    auto in_window = [&](void (Objects3D::*draw)(const char*)) {
        test_gl_context(DRAW_TEST_WIDTH, DRAW_TEST_HEIGHT);
        (scene.*draw)(nullptr);
    };
    EXPECT_FATAL(in_window(&Objects3D::draw_bounds), "Failed assert cameras.size() > 0");
    EXPECT_FATAL(in_window(&Objects3D::draw_lights), "Failed assert cameras.size() > 0");
    scene.cameras.emplace_back(new Camera());
    scene.cur_cam = 0;
    EXPECT_FATAL(in_window(&Objects3D::draw_bounds), "Failed assert width > 0");
    scene.viewport_width = 10;
    EXPECT_FATAL(in_window(&Objects3D::draw_lights), "Failed assert height > 0");
}
