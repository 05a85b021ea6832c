// Cameras and lights applied to OpenGL: the viewport band and projection of
// a camera, a light's fixed-function parameters, its cube shadow map and the
// set-up of one face's depth pass, and the operations on all lights of a
// scene. Results are read back from the driver.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>

#include "scenedraw/draw_fixtures.h"
#include "scenemodel/scene_fixtures.h"
#include "support/death.h"
#include "support/gl_context.h"

namespace {
// Fields stand in the order in which GL_VIEWPORT returns them, so the expected values in the tests
// can be written as plain brace lists.
struct Viewport {
    int x, y, w, h;
};

// Origin is the lower left corner of the window, as OpenGL counts it, so a negative y means the
// viewport starts below the window's bottom edge.
Viewport gl_viewport() {
    GLint v[4] = {};
    glGetIntegerv(GL_VIEWPORT, v);
    return Viewport{v[0], v[1], v[2], v[3]};
}

// OpenGL writes the 16 floats column by column, so a translation sits in elements 12 to 14.
// Matrix4 is compared in that same storage order, without a transpose.
Matrix4 gl_matrix(GLenum which) {
    Matrix4 m;
    glGetFloatv(which, m.m);
    return m;
}

// A tolerance of 0 demands equal floats. It suits a matrix that was loaded into OpenGL as it is,
// while a recomputed one needs some room for rounding.
void expect_matrix_near(const Matrix4& a, const Matrix4& b, float tolerance) {
    for (int i = 0; i < 16; i++) EXPECT_NEAR(a[i], b[i], tolerance) << "element " << i;
}

// Only for parameters with four components: the driver writes four floats starting at x. Scalars
// such as the spot cutoff are read into a single float by the tests themselves.
Vector4 gl_light_vector(int slot, GLenum what) {
    Vector4 v;
    glGetLightfv(GL_LIGHT0 + slot, what, &v.x);
    return v;
}

// A point light with distinct colours, at (1, 2, 3).
Light* add_point_light(Objects3D& scene) {
    // The scene's list takes the new light. The returned pointer lets a test change the light in
    // place and must not be deleted there.
    Light* light = new Light();
    light->id = "lamp";
    light->set_position(1, 2, 3);
    light->ambient = Vector4{0.1f, 0.2f, 0.3f, 1};
    light->diffuse = Vector4{0.9f, 0.8f, 0.7f, 1};
    light->specular = Vector4{0.5f, 0.5f, 0.5f, 1};
    light->linear_attenuation = 0.25f;
    scene.lights.emplace_back(light);
    return light;
}

}  // namespace

// The viewport keeps the full window width, takes its height as width / aspect and is centred
// vertically. For 1280x1024 at 16:9 that gives 1280 * 9 / 16 = 720 rows, starting at (1024 - 720)
// / 2 = 152. The height is not clamped to the window: 640x100 at aspect 1 gives 640 rows from y =
// -270.
TEST(CameraGl, ViewportIsABandOfThePictureAspect) {
    test_gl_context(DRAW_TEST_WIDTH, DRAW_TEST_HEIGHT);
    struct Case {
        int width, height;
        float aspect;
        Viewport expected;
    } cases[] = {
        {1280, 1024, 16.0f / 9, {0, 152, 1280, 720}},
        {800, 0, 1, {0, (1 - 800) / 2, 800, 800}},  // height 0 counts as 1
        {0, 300, 1, {0, 150, 0, 0}},                // width 0: an empty viewport
        {10000, 10000, 1, {0, 0, 10000, 10000}},    // the largest sizes pass
        {640, 100, 1, {0, (100 - 640) / 2, 640, 640}},  // taller than the window: y < 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        Camera camera;
        // A view other than the identity, so that the modelview comparison below cannot pass on a
        // matrix that was simply left at its default.
        camera.look_at(0, -10, 2, 0, 0, 0, 0, 0);
        camera.setup_projection(c.width, c.height, c.aspect);
        const Viewport v = gl_viewport();
        EXPECT_EQ(v.x, c.expected.x);
        EXPECT_EQ(v.y, c.expected.y);
        EXPECT_EQ(v.w, c.expected.w);
        EXPECT_EQ(v.h, c.expected.h);
        // The projection is set in another matrix mode. Code that draws afterwards relies on the
        // modelview being current again, or its transforms would land in the projection.
        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_MODELVIEW);
        expect_matrix_near(gl_matrix(GL_MODELVIEW_MATRIX), camera.view_matrix, 0);
    }
    // A negative viewport origin is legal in OpenGL; only a negative width or height would raise
    // an error here.
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// With only xfov given, yfov becomes xfov / aspect, here 60 / 2 = 30, and is stored in the camera.
// The stored value then wins: deriving it again at aspect 1 would give 60 instead of 30.
TEST(CameraGl, FieldOfViewIsDerivedOnceAndKept) {
    test_gl_context(DRAW_TEST_WIDTH, DRAW_TEST_HEIGHT);
    // gluPerspective's matrix: f = cot(yfov / 2) at [5], f / aspect at [0].
    auto expect_projection = [](float yfov, float aspect, float znear, float zfar) {
        // Dividing by 360 rather than 180 halves the angle while turning it into radians. For yfov
        // 30 the half angle is 15 degrees and f is about 3.732, so at aspect 2 element 0 is about
        // 1.866.
        const double f = 1 / tan(yfov * M_PI / 360);
        Matrix4 expected;
        // The arguments follow storage order, one column after another, which puts -1 at element
        // 11 and the depth offset at 14. For planes 1 and 1000 the depth terms are -1001 / 999 and
        // -2000 / 999.
        mat_set(expected, (float)(f / aspect), 0, 0, 0, 0, (float)f, 0, 0, 0, 0,
                (zfar + znear) / (znear - zfar), -1, 0, 0, 2 * zfar * znear / (znear - zfar), 0);
        expect_matrix_near(gl_matrix(GL_PROJECTION_MATRIX), expected, 1e-5f);
    };
    Camera wide;
    wide.xfov = 60;
    wide.setup_projection(200, 100, 2);
    EXPECT_EQ(wide.yfov, 30.0f);
    expect_projection(30, 2, 1, 1000);
    wide.setup_projection(100, 100, 1);  // another aspect keeps the stored yfov
    EXPECT_EQ(wide.yfov, 30.0f);
    expect_projection(30, 1, 1, 1000);

    Camera plain;  // neither field of view given
    plain.znear = 0;  // passes the check
    plain.setup_projection(100, 100, 1);
    // Without xfov or yfov there is nothing to derive from, so setup_projection falls back to 45
    // degrees and stores that.
    EXPECT_EQ(plain.yfov, 45.0f);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST(CameraGlDeathTest, SanityChecks) {
    // Each child opens its own window where it needs one: a forked GL
    // context is not usable.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The size checks run with no context open, so they have to come before the camera relies on
    // OpenGL. The limit is inclusive: 10000 passes in the viewport test, 10001 is fatal here.
    Camera camera;
    EXPECT_FATAL(camera.setup_projection(10001, 10, 1),
                 "Sanity check failed on width/height 10001/10");
    EXPECT_FATAL(camera.setup_projection(10, 10001, 1),
                 "Sanity check failed on width/height 10/10001");
    EXPECT_FATAL(camera.setup_projection(-1, 10, 1), "Sanity check failed on width/height -1/10");
    // The threadsafe style runs this test again from its start in the child process, so the child
    // sees this assignment too. znear stays at its default of 1, as the expected message shows.
    camera.zfar = -5;
    EXPECT_FATAL(
        {
            test_gl_context(DRAW_TEST_WIDTH, DRAW_TEST_HEIGHT);
            camera.setup_projection(10, 10, 1);
        },
        "Invalid znear/zfar of 1.000000/-5.000000");
}

// Type and slot are separate: the same light goes through slot 2 first as a point light and then
// as a directional one, and both must give the same OpenGL state.
TEST(LightGl, PointLightFeedsItsSlotThroughTheModelview) {
    test_gl_context(DRAW_TEST_WIDTH, DRAW_TEST_HEIGHT);
    Objects3D scene;
    Light* light = add_point_light(scene);
    light->spot_cutoff = 40;
    light->spot_exponent = 3;
    glMatrixMode(GL_MODELVIEW);
    // OpenGL multiplies a light's position by the modelview current at the time of the call, so
    // the view has to be loaded before apply. Here x = 1 becomes 1 + 10 = 11.
    glLoadMatrixf(translation(10, 0, 0).m);  // a camera view
    // Start from a disabled slot, so that finding it enabled shows that apply did it.
    glDisable(GL_LIGHT2);
    for (int type : {LIGHT_POINT, LIGHT_DIRECTIONAL}) {
        SCOPED_TRACE(type);
        light->type = type;
        light->apply(2);
        EXPECT_TRUE(glIsEnabled(GL_LIGHT2));
        const Vector4 diffuse = gl_light_vector(2, GL_DIFFUSE);
        EXPECT_FLOAT_EQ(diffuse.y, 0.8f);
        EXPECT_FLOAT_EQ(gl_light_vector(2, GL_AMBIENT).z, 0.3f);
        EXPECT_FLOAT_EQ(gl_light_vector(2, GL_SPECULAR).x, 0.5f);
        // The position is stored in eye space, w = 1 for both types.
        const Vector4 position = gl_light_vector(2, GL_POSITION);
        EXPECT_FLOAT_EQ(position.x, 11);
        EXPECT_FLOAT_EQ(position.w, 1);
        float value = 0;
        glGetLightfv(GL_LIGHT2, GL_SPOT_CUTOFF, &value);
        EXPECT_EQ(value, 40.0f);
        glGetLightfv(GL_LIGHT2, GL_LINEAR_ATTENUATION, &value);
        EXPECT_EQ(value, 0.25f);
    }
    glLoadIdentity();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// An ambient light goes into the global light model colour and takes no fixed-function slot. All
// eight slots get marker values first, so that a stray write to one of them shows up.
TEST(LightGl, AmbientLightTouchesNoGlLight) {
    test_gl_context(DRAW_TEST_WIDTH, DRAW_TEST_HEIGHT);
    const Vector4 marker{0.25f, 0.5f, 0.75f, 1};
    for (int k = 0; k < 8; k++) {
        glLightfv(GL_LIGHT0 + k, GL_DIFFUSE, &marker.x);
        glLightfv(GL_LIGHT0 + k, GL_AMBIENT, &marker.x);
        // Odd slots on and even ones off, so that both a wrong enable and a wrong disable are
        // noticed. Slot 0, the one passed to apply, starts disabled.
        if (k % 2) glEnable(GL_LIGHT0 + k);
        else glDisable(GL_LIGHT0 + k);
    }
    Light ambient;
    ambient.type = LIGHT_AMBIENT;
    ambient.ambient = Vector4{0.3f, 0.2f, 0.1f, 1};
    ambient.diffuse = Vector4{1, 1, 1, 1};
    ambient.apply(0);
    for (int k = 0; k < 8; k++) {
        SCOPED_TRACE(k);
        EXPECT_EQ(glIsEnabled(GL_LIGHT0 + k), k % 2 ? GL_TRUE : GL_FALSE);
        EXPECT_EQ(gl_light_vector(k, GL_DIFFUSE).y, 0.5f);
        EXPECT_EQ(gl_light_vector(k, GL_AMBIENT).z, 0.75f);
    }
    Vector4 global;
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, &global.x);
    EXPECT_FLOAT_EQ(global.x, 0.3f);
    EXPECT_FLOAT_EQ(global.z, 0.1f);
}

// The index in the scene's list is the slot number, and an ambient light still uses up its index.
// The point light, second in the list, therefore lands in slot 1 and slot 0 stays off.
TEST(LightGl, ApplyLightsFeedsLightKToSlotK) {
    test_gl_context(DRAW_TEST_WIDTH, DRAW_TEST_HEIGHT);
    Objects3D scene;
    Light* ambient = new Light();
    ambient->type = LIGHT_AMBIENT;
    ambient->ambient = Vector4{0.05f, 0.05f, 0.05f, 1};
    scene.lights.emplace_back(ambient);
    add_point_light(scene);
    // Slots left on from earlier drawing: 0 belongs to the ambient light and 5 lies past the end
    // of the list. apply_lights must switch both off, or old lights would keep shining.
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT5);
    // Whatever apply_lights pushes on the modelview stack it must pop again.
    const int depth = modelview_depth();
    scene.apply_lights();
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));  // slot 0 holds the ambient light
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT5));
    EXPECT_FLOAT_EQ(gl_light_vector(1, GL_DIFFUSE).x, 0.9f);
    EXPECT_EQ(modelview_depth(), depth);
}

TEST(LightGlDeathTest, UnknownTypeAndTooManyLights) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Light light;
    light.id = "odd";
    light.type = 7;
    EXPECT_FATAL(light.apply(0), "Unrecognized light type 7");
    // Back to a valid type, so that only the slot number can be what stops the next call. Slots
    // run from 0 to 7, which makes 8 the first one refused.
    light.type = LIGHT_POINT;
    EXPECT_FATAL(light.apply(8), "Light odd uses slot 8, but only 8 lights are supported");
}

TEST(LightGl, ShadowMapIsACubeOfDepthFaces) {
    test_gl_context(DRAW_TEST_WIDTH, DRAW_TEST_HEIGHT);
    Light light;
    light.shadow_map_size = 32;
    light.create_shadow_map();
    ASSERT_NE(light.shadow_texture, 0u);
    ASSERT_NE(light.shadow_framebuffer, 0u);
    glBindTexture(GL_TEXTURE_CUBE_MAP, light.shadow_texture);
    for (int face = 0; face < 6; face++) {
        GLint width = 0, height = 0, format = 0;
        // The six face constants are consecutive, in the order +X, -X, +Y, -Y, +Z, -Z, so a face
        // index can simply be added.
        const GLenum target = GL_TEXTURE_CUBE_MAP_POSITIVE_X + face;
        glGetTexLevelParameteriv(target, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(target, 0, GL_TEXTURE_HEIGHT, &height);
        glGetTexLevelParameteriv(target, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        EXPECT_EQ(width, 32);
        EXPECT_EQ(height, 32);
        EXPECT_EQ(format, GL_DEPTH_COMPONENT24);
    }
    // With compare mode on, a lookup returns the result of r <= stored depth instead of the depth
    // itself. The setting belongs to the whole cube texture, so one query covers its six faces.
    GLint compare = 0, func = 0;
    glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_COMPARE_MODE, &compare);
    glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_COMPARE_FUNC, &func);
    EXPECT_EQ(compare, GL_COMPARE_R_TO_TEXTURE);
    EXPECT_EQ(func, GL_LEQUAL);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    // A second call keeps what exists.
    const GLuint texture = light.shadow_texture, framebuffer = light.shadow_framebuffer;
    light.create_shadow_map();
    EXPECT_EQ(light.shadow_texture, texture);
    EXPECT_EQ(light.shadow_framebuffer, framebuffer);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// Cubes are shared by size and counted by holder, while a single framebuffer serves different
// sizes. Two lights hold the cube of size 24, so it survives the first release and is deleted at
// the second; the cube of size 12 is counted on its own.
TEST(LightGl, LightsShareOneShadowCubePerSizeUntilTheLastLetsGo) {
    test_gl_context(DRAW_TEST_WIDTH, DRAW_TEST_HEIGHT);
    // Sizes no other test uses: the holds of lights that other tests in
    // this process never gave up stay on theirs.
    Light a, b, other_size;
    a.shadow_map_size = b.shadow_map_size = 24;
    other_size.shadow_map_size = 12;
    a.create_shadow_map();
    b.create_shadow_map();
    other_size.create_shadow_map();
    EXPECT_EQ(a.shadow_texture, b.shadow_texture);
    EXPECT_NE(other_size.shadow_texture, a.shadow_texture);
    EXPECT_EQ(a.shadow_framebuffer, other_size.shadow_framebuffer);

    // Keep the names now, because release_shadow_map sets the light's own fields to 0.
    const GLuint shared = a.shadow_texture, other = other_size.shadow_texture;
    a.release_shadow_map();
    EXPECT_EQ(a.shadow_texture, 0u);
    EXPECT_EQ(a.shadow_framebuffer, 0u);
    EXPECT_TRUE(glIsTexture(shared));  // b still draws with it
    b.release_shadow_map();
    EXPECT_FALSE(glIsTexture(shared));
    EXPECT_TRUE(glIsTexture(other));
    other_size.release_shadow_map();
    EXPECT_FALSE(glIsTexture(other));
    b.release_shadow_map();  // a second release is harmless
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// begin_shadow_face and end_shadow_face form a pair: the first binds the framebuffer and pushes
// the modelview, the second unbinds and pops. A begin that does nothing must leave both alone,
// which the first calls check.
TEST(LightGl, BeginShadowFaceSetsUpOneFace) {
    test_gl_context(DRAW_TEST_WIDTH, DRAW_TEST_HEIGHT);
    Light light;
    light.set_position(1, 2, 3);
    light.shadow_map_size = 32;
    light.create_shadow_map();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const int depth = modelview_depth();
    // Starts at -1 so that a query that wrote nothing could not pass for framebuffer 0.
    GLint framebuffer = -1;

    // Without casts_shadows, and for a face past 5, nothing happens.
    light.begin_shadow_face(0);
    light.casts_shadows = true;
    light.begin_shadow_face(6);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &framebuffer);
    EXPECT_EQ(framebuffer, 0);
    EXPECT_EQ(modelview_depth(), depth);

    // Switched on beforehand, so that finding it off shows that the depth pass disabled it.
    glEnable(GL_LIGHTING);
    light.begin_shadow_face(3);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &framebuffer);
    EXPECT_EQ((GLuint)framebuffer, light.shadow_framebuffer);
    EXPECT_EQ(glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), (GLenum)GL_FRAMEBUFFER_COMPLETE_EXT);
    GLint attached = 0, face = 0;
    glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT,
                                             GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &attached);
    glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT,
                                             GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_CUBE_MAP_FACE_EXT,
                                             &face);
    EXPECT_EQ((GLuint)attached, light.shadow_texture);
    EXPECT_EQ(face, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y);
    const Viewport v = gl_viewport();
    EXPECT_EQ(v.w, 32);
    EXPECT_EQ(v.h, 32);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
    // Culling front faces leaves the back faces to write the depth. Together with the polygon
    // offset this keeps lit surfaces from shadowing themselves.
    GLint cull = 0;
    glGetIntegerv(GL_CULL_FACE_MODE, &cull);
    EXPECT_EQ(cull, GL_FRONT);
    EXPECT_EQ(modelview_depth(), depth + 1);
    expect_matrix_near(gl_matrix(GL_PROJECTION_MATRIX), light.projection_matrix, 0);
    // view_matrix applies first and moves the light to the origin, then the face matrix turns the
    // chosen axis towards -z. The point (1, 1, 3) becomes (0, -1, 0) relative to the light and
    // ends at (0, 0, -1).
    Matrix4 view;
    mat_multiply(light.face_matrices[3], light.view_matrix, view);
    expect_matrix_near(gl_matrix(GL_MODELVIEW_MATRIX), view, 1e-6f);
    // The point one unit below the light lies straight ahead of face -Y.
    Vector4 below{1, 1, 3, 1};
    mat_transform_point(view, below);
    EXPECT_NEAR(below.x, 0, 1e-6);
    EXPECT_NEAR(below.y, 0, 1e-6);
    EXPECT_NEAR(below.z, -1, 1e-6);

    Light::end_shadow_face();
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &framebuffer);
    EXPECT_EQ(framebuffer, 0);
    EXPECT_EQ(modelview_depth(), depth);
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// The far plane is the largest absolute coordinate of the box corners seen from the light, here
// 21, and the near plane is a hundredth of it. A cube face measures depth along its own axis, so
// the largest single coordinate is enough and no diagonal is needed. This is plain arithmetic and
// needs no context.
TEST(LightGl, ShadowProjectionFitsTheBox) {
    Light light;
    light.set_position(1, 2, 3);
    // Seen from the light the corners are (-21, -2, -3) and (4, 3, 2).
    light.fit_shadow_to_box(Vector4{-20, 0, 0, 1}, Vector4{5, 5, 5, 1});
    EXPECT_EQ(light.shadow_far, 21.0f);
    EXPECT_FLOAT_EQ(light.shadow_near, 0.21f);
    const float n = light.shadow_near, f = light.shadow_far;
    const Matrix4& p = light.projection_matrix;
    EXPECT_FLOAT_EQ(p[10], (-f - n) / (f - n));
    EXPECT_FLOAT_EQ(p[14], -2 * n * f / (f - n));
    EXPECT_EQ(p[11], -1.0f);
    EXPECT_NEAR(p[0], 1, 1e-6);
    EXPECT_NEAR(p[5], 1, 1e-6);
    // Near and far planes land on depths -1 and 1; the 45-degree edges of a
    // face on x and y = +-1: a field of view of 90 degrees both ways.
    Vector4 near_point{0, 0, -n, 1}, far_point{0, 0, -f, 1}, edge{5, -5, -5, 1};
    // mat_transform_point also divides by w. For the edge point w is 5, so x = 5 and y = -5 come
    // out as 1 and -1.
    mat_transform_point(p, near_point);
    mat_transform_point(p, far_point);
    mat_transform_point(p, edge);
    EXPECT_NEAR(near_point.z, -1, 1e-5);
    EXPECT_NEAR(far_point.z, 1, 1e-5);
    EXPECT_NEAR(edge.x, 1, 1e-5);
    EXPECT_NEAR(edge.y, -1, 1e-5);
}

// The window's width, not its height, becomes the shadow map size for lights that have a map or
// cast shadows. An existing map is remade at once, while a light still without one only has its
// size set. The viewport values also reach linked scenes.
TEST(LightGl, SetViewportFollowsTheWindowWidth) {
    test_gl_context(DRAW_TEST_WIDTH, DRAW_TEST_HEIGHT);
    Objects3D scene, linked;
    scene.linked_scenes.push_back(&linked);
    Light* mapped = add_point_light(scene);
    Light* unmapped = add_point_light(scene);
    Light* to_cast = add_point_light(scene);  // its map comes with its first shadowed draw
    to_cast->casts_shadows = true;
    mapped->shadow_map_size = 16;
    mapped->create_shadow_map();
    const GLuint framebuffer = mapped->shadow_framebuffer;

    scene.set_viewport(128, 72, 16.0f / 9);
    EXPECT_EQ(scene.viewport_width, 128);
    EXPECT_EQ(linked.viewport_height, 72);
    EXPECT_FLOAT_EQ(linked.viewport_aspect, 16.0f / 9);
    EXPECT_EQ(mapped->shadow_map_size, 128);
    // The framebuffer is shared by maps of different sizes, so a resize changes the texture but
    // not this name.
    EXPECT_EQ(mapped->shadow_framebuffer, framebuffer);
    EXPECT_EQ(unmapped->shadow_map_size, 1024);  // no map yet: left alone
    EXPECT_EQ(unmapped->shadow_texture, 0u);
    EXPECT_EQ(to_cast->shadow_map_size, 128);  // sized for its first map, none made yet
    EXPECT_EQ(to_cast->shadow_texture, 0u);
    GLint width = 0;
    glBindTexture(GL_TEXTURE_CUBE_MAP, mapped->shadow_texture);
    glGetTexLevelParameteriv(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, 0, GL_TEXTURE_WIDTH, &width);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    EXPECT_EQ(width, 128);

    // The same size again leaves the map as it is.
    const GLuint texture = mapped->shadow_texture;
    // A size that the window would not give. If set_viewport resized again despite unchanged
    // arguments, it would put 128 back here.
    mapped->shadow_map_size = 99;
    scene.set_viewport(128, 72, 16.0f / 9);
    EXPECT_EQ(mapped->shadow_texture, texture);
    EXPECT_EQ(mapped->shadow_map_size, 99);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// Near and far planes come from the diagonal of the scene's bounds: d = sqrt(4 + 4 + 4), about
// 3.46, gives about 0.0035 and 6.93. The attenuation set before is replaced: constant 1, quadratic
// 0 and a linear part that depends on the distance to the scene.
TEST(LightGl, FitLightsToScene) {
    Objects3D scene;
    make_cube(scene);  // bounds -1..1, diagonal sqrt(12)
    Light* above = add_point_light(scene);
    above->set_position(0, 0, 5);
    Light* centred = add_point_light(scene);
    centred->set_position(0, 0, 0);
    centred->quadratic_attenuation = 3;
    scene.fit_lights_to_scene();
    const float d = sqrtf(12);
    EXPECT_FLOAT_EQ(above->shadow_near, 0.001f * d);
    EXPECT_FLOAT_EQ(above->shadow_far, 2 * d);
    Matrix4 expected;
    mat_cube_projection(expected, 0.001f * d, 2 * d);
    expect_matrix_near(above->projection_matrix, expected, 0);
    EXPECT_EQ(above->constant_attenuation, 1.0f);
    // The light is 5 units from the cube's centre, where its brightness is thus divided by 1 +
    // 0.02 * 5 = 1.1.
    EXPECT_FLOAT_EQ(above->linear_attenuation, 0.02f);
    // A light right at the centre has distance 0, and its linear attenuation becomes infinite.
    // Code that reads this field must expect that value.
    EXPECT_TRUE(std::isinf(centred->linear_attenuation));
    EXPECT_EQ(centred->quadratic_attenuation, 0.0f);
}
