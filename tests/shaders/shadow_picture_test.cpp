// Pictures of the cube-map shadow programs, run as the scene drawing runs
// them: an ambient pass, six depth passes of one light into the faces of a
// cube depth texture, then one additive light pass reading it. A box hangs
// over a ground plane between it and the light; the ground behind the box is
// dark, the ground beside it and the box's own lit faces are not.
#include <GL/glew.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include "scenes/scene/shader_registry.h"
#include "shader_test_support.h"
#include "support/gl_context.h"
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
    Matrix4 light_view;          // translation by minus the light's position
    Matrix4 light_projection;
    Matrix4 face_matrices[6];    // +X, -X, +Y, -Y, +Z, -Z
    GLuint shadow_texture = 0;
    GLuint shadow_framebuffer = 0;
};

void set_up_view(ShadowView& v) {
    mat_look_at(v.camera_view, 0, -3, 9, 0.5f, 0, 0, 0, 0, 1);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(50.0, 1.0, 1.0, 30.0);
    glGetFloatv(GL_PROJECTION_MATRIX, v.camera_projection.m);
    v.light_view[12] = -LIGHT[0];
    v.light_view[13] = -LIGHT[1];
    v.light_view[14] = -LIGHT[2];
    mat_cube_projection(v.light_projection, 0.1f, 20.0f);
    const float axes[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    const float ups[6][3] = {{0, -1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}, {0, -1, 0}, {0, -1, 0}};
    for (int f = 0; f < 6; ++f)
        mat_look_at(v.face_matrices[f], 0, 0, 0, axes[f][0], axes[f][1], axes[f][2], ups[f][0],
                    ups[f][1], ups[f][2]);

    // The cube depth texture as the lights create it.
    glGenTextures(1, &v.shadow_texture);
    glBindTexture(GL_TEXTURE_CUBE_MAP, v.shadow_texture);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_DEPTH_TEXTURE_MODE, GL_LUMINANCE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    for (int f = 0; f < 6; ++f)
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, GL_DEPTH_COMPONENT24, SHADOW_MAP_SIZE,
                     SHADOW_MAP_SIZE, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    glGenFramebuffers(1, &v.shadow_framebuffer);
}

void load_camera(const ShadowView& v) {
    glViewport(0, 0, SIZE, SIZE);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(v.camera_projection.m);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(v.camera_view.m);
}

// Light 0 white, without ambient or highlights, placed through the camera's
// view; a global ambient of 0.2.
void apply_light(const ShadowView& v) {
    load_camera(v);
    const float white[] = {1, 1, 1, 1};
    const float black[] = {0, 0, 0, 1};
    const float position[] = {LIGHT[0], LIGHT[1], LIGHT[2], 1};
    glLightfv(GL_LIGHT0, GL_AMBIENT, black);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_SPECULAR, black);
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    const float global_ambient[] = {0.2f, 0.2f, 0.2f, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, global_ambient);
}

void depth_passes(const ShadowView& v, const ShaderProgram& depth_program) {
    glEnable(GL_CULL_FACE);
    for (int f = 0; f < 6; ++f) {
        glBindFramebuffer(GL_FRAMEBUFFER, v.shadow_framebuffer);
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
        glViewport(0, 0, SHADOW_MAP_SIZE, SHADOW_MAP_SIZE);
        glCullFace(GL_FRONT);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadMatrixf(v.light_projection.m);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadMatrixf(v.face_matrices[f].m);
        glMultMatrixf(v.light_view.m);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.01f, 0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                               GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, v.shadow_texture, 0);
        glClear(GL_DEPTH_BUFFER_BIT);
        depth_program.use();
        draw_scene();
        glDisable(GL_POLYGON_OFFSET_FILL);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDrawBuffer(GL_BACK);
        glReadBuffer(GL_BACK);
        glCullFace(GL_BACK);
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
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
        glBindTexture(GL_TEXTURE_CUBE_MAP, v.shadow_texture);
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
        light->set_uniform_mat4("light_view_matrix", v.light_view);
        light->set_uniform_mat4("light_projection_matrix", v.light_projection);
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
        glDeleteTextures(1, &v.shadow_texture);
        glDeleteFramebuffers(1, &v.shadow_framebuffer);
    }
    glDeleteTextures(1, &white_texture);
}
