// Objects3D::load in each data mode: the extension test, the COLLADA road
// with its textures, the internal entries of write mode read back in read
// mode, and the steps after loading (animation at 0, buffers, lights, camera).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "collada/dae_support.h"
#include "support/death.h"
#include "support/gl_context.h"
#include "util/data/datafile.h"
#include "util/texture/texture.h"

namespace {

// A fresh folder holding the fixture under `name`, and with images when asked.
struct SceneFolder {
    explicit SceneFolder(const char* fixture, const char* name, bool images) {
        char dir_template[] = "/tmp/pluvos_scene_XXXXXX";
        dir = mkdtemp(dir_template);
        path = dir + "/" + name;
        EXPECT_EQ(system(("cp '" + collada_fixture(fixture) + "' '" + path + "'").c_str()), 0);
        if (images) {
            EXPECT_EQ(system(("convert -size 4x4 xc:'#804020' '" + dir + "/wood.png' && convert -size 2x2 "
                              "xc:'#7080a0' -type TrueColor '" + dir + "/metal.tga'").c_str()),
                      0);
        }
    }
    ~SceneFolder() { EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0); }
    std::string dir, path;
};

void reset_data() {
    data_clear_entries();
    data_mode = DATA_LOOSE;
}

}  // namespace

TEST(Load, OtherEndingsLoadNothing) {
    Objects3D scene;
    EXPECT_FALSE(scene.load("data/pluvos/robot.obj"));
    EXPECT_EQ(scene.file_name, "data/pluvos/robot.obj");
    EXPECT_TRUE(scene.nodes.empty());
    EXPECT_TRUE(scene.materials.empty());
    EXPECT_EQ(scene.master_node, nullptr);
    EXPECT_FALSE(scene.load("dae"));
}

TEST(Load, UpperCaseEndingLoadsAndIsReadyToDraw) {
    test_gl_context();
    reset_data();
    SceneFolder folder("skinned.dae", "Robot.DAE", false);
    Objects3D scene;
    ASSERT_TRUE(scene.load(folder.path.c_str()));
    EXPECT_EQ(scene.file_name, folder.path);
    EXPECT_EQ(scene.master_node, scene.nodes[0].get());
    EXPECT_EQ(scene.nodes.size(), 8u);
    EXPECT_EQ(scene.cur_cam, 0);
    // Animated to time 0: the knee's channel replaces its static matrix.
    const Matrix4& knee = scene.nodes[3]->matrix;
    EXPECT_EQ(knee[14], 0);
    // The draw made the buffers.
    EXPECT_NE(scene.geom_objects[0]->vertex_buffer, 0u);
    EXPECT_NE(scene.geom_objects[0]->index_buffer, 0u);
    // The lights fitted to the scene replace the file's attenuation.
    Vector4 min, max;
    scene.get_bounds(nullptr, min, max);
    const Vector4 centre = scene.get_center(nullptr);
    const Light& light = *scene.lights[0];
    const float dx = light.position.x - centre.x, dy = light.position.y - centre.y,
                dz = light.position.z - centre.z;
    EXPECT_FLOAT_EQ(light.linear_attenuation, 1 / (10 * sqrtf(dx * dx + dy * dy + dz * dz)));
    EXPECT_FLOAT_EQ(light.shadow_far, 2 * scene.get_size(nullptr));
}

TEST(Load, WriteModeStoresWhatReadModeLoads) {
    test_gl_context();
    SceneFolder folder("scene.dae", "scene.dae", true);
    char packed[] = "/tmp/pluvos_ztl_XXXXXX";
    close(mkstemp(packed));
    {
        reset_data();
        data_mode = DATA_WRITE;
        Objects3D written;
        ASSERT_TRUE(written.load(folder.path.c_str()));
        // The image files are collected with the model's entries.
        bool header = false, image = false;
        for (const DataEntry& entry : data_entries()) {
            header |= entry.name == folder.path;
            image |= entry.name == folder.dir + "/metal.tga";
        }
        EXPECT_TRUE(header);
        EXPECT_TRUE(image);
        const Material& wood = *written.materials[1];
        ASSERT_NE(wood.texture, nullptr);
        EXPECT_NE(wood.texture->gl_name, 0u);
        write_datafile_to(packed);
    }
    // The folder goes: read mode needs nothing but the data file.
    const std::string path = folder.path;
    EXPECT_EQ(system(("rm -f '" + folder.dir + "'/*").c_str()), 0);
    data_clear_entries();
    data_mode = DATA_READ;
    read_datafile_from(packed);
    unlink(packed);
    Objects3D read;
    ASSERT_TRUE(read.load(path.c_str()));
    EXPECT_EQ(read.nodes.size(), 9u);
    EXPECT_EQ(read.cameras.size(), 2u);
    EXPECT_EQ(read.cur_cam, 0);
    ASSERT_NE(read.materials[1]->texture, nullptr);
    EXPECT_NE(read.materials[1]->texture->gl_name, 0u);
    EXPECT_EQ(read.materials[3]->texture, nullptr);  // glass: untextured
    EXPECT_TRUE(read.geom_objects[0]->textured);
    EXPECT_NE(read.geom_objects[0]->vertex_buffer, 0u);
    reset_data();
}

TEST(LoadDeathTest, MissingTextureIsFatal) {
    // The child of a threadsafe death test runs the test again, so the
    // folder has a fixed name (under the build folder, the working folder).
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_EQ(system(("mkdir -p load_missing_texture && cp '" + collada_fixture("scene.dae") +
                      "' load_missing_texture/scene.dae").c_str()),
              0);
    Objects3D scene;
    EXPECT_FATAL(
        {
            test_gl_context();
            reset_data();
            scene.load("load_missing_texture/scene.dae");
        },
        "Failed to load texture load_missing_texture/wood.png\n");
}
