// Pictures of the cube-map shadow programs, run as the scene drawing runs
// them with a scene light's own shadow map and face set-up: an ambient pass,
// six depth passes of the light into the faces of its cube depth texture,
// then one additive light pass reading it. A box hangs
// over a ground plane between it and the light; the ground behind the box is
// dark, the ground beside it and the box's own lit faces are not.
#include <GL/glew.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include "scenes/scene/shader_registry.h"
#include "shader_test_support.h"
#include "support/gl_context.h"
#include "util/light/light.h"
#include "util/matrix/matrix.h"

namespace {

const int SIZE = 256;
const int SHADOW_MAP_SIZE = 256;
const float LIGHT[3] = {-3, 0, 4};

void draw_quad(const float n[3], const float a[3], const float b[3], const float c[3],
               const float d[3]) {
    glNormal3fv(n);
    glTexCoord2f(0.5f, 0.5f);
    glVertex3fv(a);
    glVertex3fv(b);
    glVertex3fv(c);
    glVertex3fv(d);
}

// The ground: z = 0, facing up, counter-clockwise seen from above. The box:
// x and y in -0.5..0.5, z in 1..1.5, faces counter-clockwise from outside.
void draw_scene() {
    const float grey[] = {0.8f, 0.8f, 0.8f, 1};
    const float black[] = {0, 0, 0, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, grey);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, grey);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 10);
    glBegin(GL_QUADS);
    const float up[] = {0, 0, 1}, down[] = {0, 0, -1};
    const float g0[] = {-6, -6, 0}, g1[] = {6, -6, 0}, g2[] = {6, 6, 0}, g3[] = {-6, 6, 0};
    draw_quad(up, g0, g1, g2, g3);
    const float x0 = -0.5f, x1 = 0.5f, y0 = -0.5f, y1 = 0.5f, z0 = 1.0f, z1 = 1.5f;
    const float p000[] = {x0, y0, z0}, p100[] = {x1, y0, z0}, p110[] = {x1, y1, z0},
                p010[] = {x0, y1, z0}, p001[] = {x0, y0, z1}, p101[] = {x1, y0, z1},
                p111[] = {x1, y1, z1}, p011[] = {x0, y1, z1};
    const float px[] = {1, 0, 0}, nx[] = {-1, 0, 0}, py[] = {0, 1, 0}, ny[] = {0, -1, 0};
    draw_quad(up, p001, p101, p111, p011);
    draw_quad(down, p000, p010, p110, p100);
    draw_quad(px, p100, p110, p111, p101);
    draw_quad(nx, p000, p001, p011, p010);
    draw_quad(py, p010, p011, p111, p110);
    draw_quad(ny, p000, p100, p101, p001);
    glEnd();
}

struct ShadowView {
    Matrix4 camera_view;
    Matrix4 camera_projection;
    Light light;  // its view, face matrices, projection and cube depth map
};

void set_up_view(ShadowView& v) {
    mat_look_at(v.camera_view, 0, -3, 9, 0.5f, 0, 0, 0, 0, 1);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(50.0, 1.0, 1.0, 30.0);
    glGetFloatv(GL_PROJECTION_MATRIX, v.camera_projection.m);
    Light& light = v.light;
    light.set_position(LIGHT[0], LIGHT[1], LIGHT[2]);
    light.ambient = Vector4{0, 0, 0, 1};
    light.diffuse = Vector4{1, 1, 1, 1};
    light.specular = Vector4{0, 0, 0, 1};
    light.shadow_near = 0.1f;
    light.shadow_far = 20.0f;
    mat_cube_projection(light.projection_matrix, light.shadow_near, light.shadow_far);
    light.shadow_map_size = SHADOW_MAP_SIZE;
    light.casts_shadows = true;
    light.create_shadow_map();
}

void load_camera(const ShadowView& v) {
    glViewport(0, 0, SIZE, SIZE);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(v.camera_projection.m);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(v.camera_view.m);
}

// The light on GL_LIGHT0 (white, without ambient or highlights), placed
// through the camera's view; a global ambient of 0.2.
void apply_light(const ShadowView& v) {
    load_camera(v);
    v.light.apply(0);
    const float global_ambient[] = {0.2f, 0.2f, 0.2f, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, global_ambient);
}

// The six depth passes: the light prepares and ends each face.
void depth_passes(ShadowView& v, const ShaderProgram& depth_program) {
    glEnable(GL_CULL_FACE);
    for (int f = 0; f < 6; ++f) {
        v.light.begin_shadow_face(f);
        depth_program.use();
        draw_scene();
        v.light.end_shadow_face();
    }
}

// Window position of a world point through the camera.
void project(const ShadowView& v, double x, double y, double z, int* wx, int* wy) {
    double model[16], proj[16];
    for (int i = 0; i < 16; ++i) {
        model[i] = v.camera_view.m[i];
        proj[i] = v.camera_projection.m[i];
    }
    const GLint viewport[4] = {0, 0, SIZE, SIZE};
    double px = 0, py = 0, pz = 0;
    ASSERT_EQ(gluProject(x, y, z, model, proj, viewport, &px, &py, &pz), GL_TRUE);
    *wx = int(px);
    *wy = int(py);
}

int grey_at(const ShadowView& v, double x, double y, double z) {
    int wx = 0, wy = 0;
    project(v, x, y, z, &wx, &wy);
    return test_read_pixel(wx, wy).g;
}

struct ShadowCase {
    const char* name;
    bool textured;
};

}  // namespace

TEST(ShadowPicture, OccluderDarkensTheGroundBehindIt) {
    shader_test_setup(SIZE, SIZE);
    ShaderRegistry shaders;
    // A white texture, so the textured programs show the same light.
    GLuint white_texture = 0;
    const unsigned char white[4 * 4] = {255, 255, 255, 255, 255, 255, 255, 255,
                                        255, 255, 255, 255, 255, 255, 255, 255};
    glGenTextures(1, &white_texture);
    glBindTexture(GL_TEXTURE_2D, white_texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glBindTexture(GL_TEXTURE_2D, 0);

    const ShadowCase cases[] = {{"untextured", false}, {"textured", true}};
    for (const ShadowCase& c : cases) {
        SCOPED_TRACE(c.name);
        ShadowView v;
        set_up_view(v);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);

        // Ambient pass (textures on unit 0).
        load_camera(v);
        if (c.textured) {
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, white_texture);
        }
        (c.textured ? shaders.shadow_ambient_tex : shaders.shadow_ambient)->use();
        draw_scene();
        glBindTexture(GL_TEXTURE_2D, 0);

        apply_light(v);
        depth_passes(v, *shaders.shadow_depthwrite);

        // Light pass: additive, the cube map on unit 0, textures on unit 1.
        load_camera(v);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_CUBE_MAP, v.light.shadow_texture);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        const ShaderProgram* light = c.textured ? shaders.shadow_cube_single_material_tex
                                                : shaders.shadow_cube_single_material_notex;
        light->use();
        light->set_uniform_int("shadow", 0);
        if (c.textured) {
            light->set_uniform_int("texture", 1);
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, white_texture);
            glActiveTexture(GL_TEXTURE0);
        }
        Matrix4 camera_view_inv;
        mat_inverse(v.camera_view, camera_view_inv);
        light->set_uniform_mat4("camera_view_matrix_inv", camera_view_inv);
        light->set_uniform_mat4("light_view_matrix", v.light.get_view_matrix());
        light->set_uniform_mat4("light_projection_matrix", v.light.get_projection_matrix());
        draw_scene();
        glDisable(GL_BLEND);
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, 0);
        glActiveTexture(GL_TEXTURE0);
        shaders.empty_program->use();
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));

        // (1.5, 0, 0) sees the light only through the box: ambient alone,
        // 0.2 * 0.8 of full scale. Unshadowed it would be the brighter of the
        // two ground points, being nearer to the light and facing it more.
        int shadowed = grey_at(v, 1.5, 0, 0);
        int beside = grey_at(v, 1.5, 2.5, 0);
        EXPECT_NEAR(shadowed, 41, 6);
        EXPECT_NEAR(beside, 41 + 0.615 * 0.8 * 255, 10);
        // Lit surfaces do not shadow themselves: the box's top and the
        // ground below the light.
        EXPECT_GT(grey_at(v, 0.0, 0.0, 1.5), 41 + 100);
        EXPECT_GT(grey_at(v, -3.0, -1.0, 0), 41 + 150);
        v.light.release_shadow_map();  // lights share their maps: give up the hold
    }
    glDeleteTextures(1, &white_texture);
}
