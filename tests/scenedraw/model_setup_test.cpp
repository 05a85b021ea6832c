// The model scenes' shared set-up steps on a box of known bounds: the three
// overview cameras come after the file's cameras, placed around the centre,
// and the default light gets its colours and an attenuation from its
// distance to the centre.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "scenedraw/draw_fixtures.h"
#include "scenes/scene/model_setup.h"

TEST(ModelSetup, OverviewCamerasAndDefaultLight) {
    draw_test_setup();
    Objects3D scene;
    add_plain_material(scene, "grey", 0.5f, 0.5f, 0.5f);
    add_box(scene, "box", 0, 0, 1, 1, 1, 1, 0);  // bounds (-1, -1, 0) to (1, 1, 2)
    scene.cameras.emplace_back(new Camera());  // one camera from the file
    const Vector4 c = scene.get_center(nullptr);
    const float e = scene.get_size(nullptr);
    ASSERT_FLOAT_EQ(e, std::sqrt(12.0f));

    append_overview_cameras(scene, c, e);
    ASSERT_EQ(scene.cameras.size(), 4u);
    const float d = e * 0.825f, r = e * 1.1f;
    const float eyes[3][3] = {{d, -d, 1 + d}, {0.00001f, -r, 1.00001f}, {0.00001f, 0.00001f, 1 + r}};
    for (int k = 0; k < 3; k++) {
        SCOPED_TRACE(k);
        const Camera& camera = *scene.cameras[k + 1];
        EXPECT_NEAR(camera.eye.x, eyes[k][0], 1e-5f);
        EXPECT_NEAR(camera.eye.y, eyes[k][1], 1e-5f);
        EXPECT_NEAR(camera.eye.z, eyes[k][2], 1e-5f);
        EXPECT_FLOAT_EQ(camera.center.z, 1);
        EXPECT_FLOAT_EQ(camera.znear, r * 0.001f);
        EXPECT_FLOAT_EQ(camera.zfar, r * 2);
        // The view matrix takes the centre straight ahead, -z in eye space.
        Vector4 ahead = c;
        mat_transform_point(camera.view_matrix, ahead);
        EXPECT_NEAR(ahead.x, 0, 1e-4f);
        EXPECT_NEAR(ahead.y, 0, 1e-4f);
        EXPECT_NEAR(ahead.z, -std::sqrt((eyes[k][0] - c.x) * (eyes[k][0] - c.x) +
                                        (eyes[k][1] - c.y) * (eyes[k][1] - c.y) +
                                        (eyes[k][2] - c.z) * (eyes[k][2] - c.z)),
                    1e-4f);
    }

    Light* light = add_default_light(scene, Vector4{0, -4, 1, 1});
    ASSERT_EQ(scene.lights.size(), 1u);
    EXPECT_EQ(scene.lights[0].get(), light);
    EXPECT_EQ(light->id, "default light 1");
    EXPECT_FLOAT_EQ(light->ambient.x, 0.002f);
    EXPECT_FLOAT_EQ(light->diffuse.y, 1);
    EXPECT_FLOAT_EQ(light->specular.z, 1);
    EXPECT_FLOAT_EQ(light->view_matrix[13], 4);  // translation by minus the position
    EXPECT_FLOAT_EQ(light->constant_attenuation, 1);
    EXPECT_FLOAT_EQ(light->linear_attenuation, 1.0f / 40);
    EXPECT_FLOAT_EQ(light->quadratic_attenuation, 0);
}
