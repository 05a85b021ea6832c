// Initial values of the records where they carry meaning beyond a literal:
// the light's cube-face views and projection, the camera's look-at and turns.
#include <gtest/gtest.h>

#include "scenemodel/scene_fixtures.h"

TEST(Records, LightFacesLookAlongTheCubeAxes) {
    Light light;
    // Face f looks along its axis: that direction ends up on the view's -z.
    const float axes[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int f = 0; f < 6; f++) {
        Vector4 p{axes[f][0], axes[f][1], axes[f][2], 1};
        mat_transform_point(light.face_matrices[f], p);
        EXPECT_NEAR(p.x, 0, 1e-6) << f;
        EXPECT_NEAR(p.y, 0, 1e-6) << f;
        EXPECT_NEAR(p.z, -1, 1e-6) << f;
    }
    // +X has up (0, -1, 0): world -y is the view's +y.
    Vector4 down{0, -1, 0, 1};
    mat_transform_point(light.face_matrices[0], down);
    EXPECT_NEAR(down.y, 1, 1e-6);
    Matrix4 cube;
    mat_cube_projection(cube, 1, 1000);
    for (int i = 0; i < 16; i++) EXPECT_EQ(light.projection_matrix[i], cube[i]);

    light.set_position(1, 2, 3);
    light.set_id("Sun_Light");
    EXPECT_EQ(light.id, "sun_light");
    EXPECT_EQ(light.get_view_matrix()[12], -1.0f);
    EXPECT_EQ(light.get_view_matrix()[14], -3.0f);
    // A box seen from the light: the largest coordinate is far, 1/100 near.
    light.fit_shadow_to_box(Vector4{-9, 0, 0, 1}, Vector4{4, 5, 6, 1});
    EXPECT_EQ(light.shadow_far, 10.0f);
    EXPECT_FLOAT_EQ(light.shadow_near, 0.1f);
}

TEST(Records, CameraLookAtAndTurns) {
    Camera camera;
    EXPECT_EQ(camera.eye.z, -150.0f);
    EXPECT_EQ(camera.up.z, -1.0f);
    camera.look_at(0, -10, 0, 0, 0, 0, 0, 0);  // z-up: the up vector's z is 1
    EXPECT_EQ(camera.up.z, 1.0f);
    Vector4 centre{0, 0, 0, 1};
    mat_transform_point(camera.get_view_matrix(), centre);
    EXPECT_NEAR(centre.z, -10, 1e-5);
    Matrix4 product;
    const Matrix4 inverse = camera.get_view_matrix_inverse();
    mat_multiply(camera.view_matrix, inverse, product);
    for (int i = 0; i < 16; i++) EXPECT_NEAR(product[i], Matrix4()[i], 1e-5);
    Matrix4 expected = camera.view_matrix;
    mat_rotate(expected, 30, 0, 0, 1);
    camera.turn_z(30);
    for (int i = 0; i < 16; i++) EXPECT_EQ(camera.view_matrix[i], expected[i]);
}
