// Scenes, programs and picture files for the drawing tests.
#include "scenedraw/draw_fixtures.h"

#include <GL/glew.h>
#include <GL/glu.h>
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "scenemodel/scene_fixtures.h"
#include "support/gl_context.h"
#include "util/data/datafile.h"

// Prepares a known GL state and builds the small scenes, materials and textures that drawing tests
// render, then measures or saves the result. The setup runs first: it changes directory, makes a
// context and only then touches GL, which the texture, projection and picture helpers also need to
// be current. Scene builders append to the caller's scene and give back raw pointers for further
// changes. A failed ASSERT leaves only the helper it is in, so the calling test goes on.
void draw_test_setup() {
    const int width = DRAW_TEST_WIDTH, height = DRAW_TEST_HEIGHT;
    ASSERT_EQ(chdir(PLUVOS_SOURCE_DIR), 0);
    data_mode = DATA_LOOSE;
    test_gl_context(width, height);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glViewport(0, 0, width, height);
    glUseProgramObjectARB(0);
    glDisable(GL_VERTEX_PROGRAM_ARB);
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_CUBE_MAP);
    glDisable(GL_COLOR_MATERIAL);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_LIGHTING);
    glEnable(GL_NORMALIZE);
    const float global_ambient[] = {0.2f, 0.2f, 0.2f, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, global_ambient);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    // Every light black, as each frame starts: the lighting programs tell
    // the lights in use by their colours.
    const float black[] = {0, 0, 0, 0};
    // GL transforms a light position by the modelview matrix current at the call, but all zeros
    // stay zero, so the identity may be loaded later.
    for (int k = 0; k < 8; k++) {
        glLightfv(GL_LIGHT0 + k, GL_AMBIENT, black);
        glLightfv(GL_LIGHT0 + k, GL_DIFFUSE, black);
        glLightfv(GL_LIGHT0 + k, GL_SPECULAR, black);
        glLightfv(GL_LIGHT0 + k, GL_POSITION, black);
        glDisable(GL_LIGHT0 + k);
    }
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

ShaderRegistry& test_registry() {
    // Built on the first call and never deleted, so no destructor runs at program exit.
    static ShaderRegistry* shaders = new ShaderRegistry();  // lives with the GL context
    return *shaders;
}

Material* add_plain_material(Objects3D& scene, const char* id, float r, float g, float b,
                             float a) {
    Material* material = new Material();
    material->id = id;
    material->emission = Vector4{0, 0, 0, 1};
    material->ambient = Vector4{r, g, b, 1};
    // Only the diffuse colour carries the alpha; the tests set 0.98 or 0.99 here to get a
    // transparent or an opaque object.
    material->diffuse = Vector4{r, g, b, a};
    material->specular = Vector4{0, 0, 0, 1};
    material->shininess = 10;
    scene.add_material(material);
    return material;
}

GeomObject* add_ground(Objects3D& scene, const char* id, float half_size, int material_index) {
    // The master node must come first, because the new node names its parent by index 0.
    if (!scene.master_node) add_node(scene, "Master node", -1);
    Node* node = add_node(scene, id, 0);
    const float s = half_size;
    // Two triangles, 0-1-2 and 0-2-3, run counter-clockwise seen from +z. All six corners share
    // the single normal, while texture coordinates reuse the position indices.
    GeomObject* ground = add_object(scene, node, id, {-s, -s, 0, s, -s, 0, s, s, 0, -s, s, 0},
                                    {0, 0, 1}, {0, 0, 1, 0, 1, 1, 0, 1}, {0, 1, 2, 0, 2, 3},
                                    {0, 0, 0, 0, 0, 0}, {0, 1, 2, 0, 2, 3});
    ground->material_index = material_index;
    return ground;
}

GeomObject* add_box(Objects3D& scene, const char* id, float cx, float cy, float cz, float hx,
                    float hy, float hz, int material_index) {
    if (!scene.master_node) add_node(scene, "Master node", -1);
    // The diagonal scales and the translation stays unscaled: with cx = 3 and hx = 2, a cube
    // corner at x = 1 lands at 5 and one at -1 lands at 1.
    Matrix4 m = translation(cx, cy, cz);
    m[0] = hx;
    m[5] = hy;
    m[10] = hz;
    GeomObject* box = make_cube(scene, add_node(scene, id, 0, m));
    box->material_index = material_index;
    return box;
}

std::unique_ptr<Texture> solid_texture(unsigned char r, unsigned char g, unsigned char b,
                                       unsigned char a) {
    std::unique_ptr<Texture> texture(new Texture());
    texture->width = texture->height = 2;
    texture->bits_per_pixel = 32;
    texture->pixel_format = GL_RGBA;
    texture->internal_format = 4;
    texture->min_filter = texture->mag_filter = GL_NEAREST;
    // 2 x 2 pixels of 4 bytes each make 16.
    texture->pixels = (unsigned char*)malloc(16);
    for (int i = 0; i < 4; i++) {
        texture->pixels[4 * i] = r;
        texture->pixels[4 * i + 1] = g;
        texture->pixels[4 * i + 2] = b;
        texture->pixels[4 * i + 3] = a;
    }
    texture->create();
    return texture;
}

// Call this while the projection and viewport used for the drawing are still set, since both are
// read back from GL. If gluProject fails, wx and wy stay unwritten. Results are truncated to whole
// pixels, with y counted from the bottom as glReadPixels does.
void window_position(const Camera& camera, float x, float y, float z, int* wx, int* wy) {
    double model[16], projection[16];
    float p[16];
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    for (int i = 0; i < 16; i++) {
        model[i] = camera.view_matrix[i];
        projection[i] = p[i];
    }
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    double px = 0, py = 0, pz = 0;
    ASSERT_EQ(gluProject(x, y, z, model, projection, viewport, &px, &py, &pz), GL_TRUE);
    *wx = (int)px;
    *wy = (int)py;
}

void save_window_png(const std::string& path, int width, int height) {
    std::vector<unsigned char> rgb(3 * (size_t)width * height);
    // With the default alignment of 4, a width of 321 would pad each row from 963 to 964 bytes and
    // overrun the tightly sized buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    ASSERT_TRUE(png && info);
    // With no error handlers given, libpng reports a failure by jumping back here with a non-zero
    // value, so both the structs and the file are released.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(file);
        FAIL() << "writing " << path;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int row = height - 1; row >= 0; row--)  // GL's rows start at the bottom
        png_write_row(png, rgb.data() + 3 * (size_t)width * row);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    fclose(file);
}

// The stack holds at least its base matrix, so the lowest depth is 1. Comparing the value before
// and after a draw shows whether pushes and pops balance.
int modelview_depth() {
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    return depth;
}
