// COLLADA files written by Blender 3.4's exporter (made by
// tools/blender_fixtures/export_fixtures.py): the static scene inside the
// subset loads, agrees with assimp's reading of it and places its camera,
// lights, nested nodes and texture as Blender had them; each file outside the
// subset ends with the loader's exact message and status 1.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "collada/dae_support.h"
#include "support/gl_context.h"
#include "util/data/datafile.h"
#include "util/texture/image.h"
#include "util/texture/texture.h"

namespace {

std::string blender_fixture(const std::string& name) { return collada_fixture(("blender/" + name).c_str()); }

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

std::string lower(std::string s) {
    for (char& c : s) c = (char)tolower((unsigned char)c);
    return s;
}

// The lines indented by two spaces or more that follow the line `heading`.
std::vector<std::string> indented_block(const std::string& report, const char* heading) {
    std::vector<std::string> block;
    bool in_block = false;
    for (const std::string& line : lines_of(report)) {
        if (line == heading) {
            in_block = true;
        } else if (in_block) {
            if (line.compare(0, 2, "  ") != 0) break;
            block.push_back(line);
        }
    }
    return block;
}

using Tree = std::vector<std::pair<int, std::string>>;  // (depth, lower-case id) in pre-order, root left out

// The "node tree:" block of pluvos-tool dae: two spaces of indent per level
// below the master node's two.
Tree our_tree(const std::string& report) {
    Tree tree;
    for (const std::string& line : indented_block(report, "node tree:")) {
        const size_t indent = line.find_first_not_of(' ');
        if (indent > 2) tree.push_back({(int)(indent - 2) / 2, line.substr(indent)});
    }
    return tree;
}

// The "Node hierarchy:" block of assimp info, drawn with box characters:
// each level is two code points of prefix before the "╴" that starts a name;
// the name ends before " (mesh ...)".
Tree assimp_tree(const std::string& report) {
    static const std::string dash = "\xe2\x95\xb4";  // U+2574
    Tree tree;
    bool in_tree = false;
    for (const std::string& line : lines_of(report)) {
        if (line == "Node hierarchy:") {
            in_tree = true;
            continue;
        }
        if (!in_tree) continue;
        const size_t at = line.find(dash);
        if (at == std::string::npos) {
            if (!tree.empty() || line.empty()) break;
            continue;  // the root
        }
        int code_points = 0;
        for (size_t i = 0; i < at; i++) code_points += ((unsigned char)line[i] & 0xc0) != 0x80;
        std::string name = line.substr(at + dash.size());
        name = name.substr(0, name.find(" (mesh"));
        tree.push_back({(code_points + 1) / 2, lower(name)});
    }
    return tree;
}

using MeshFaces = std::vector<std::pair<std::string, long>>;  // (lower-case geometry id, triangles), sorted

// "  base-mesh material checker-material triangles 12" lines of pluvos-tool dae.
MeshFaces our_meshes(const std::string& report) {
    MeshFaces meshes;
    for (const std::string& line : indented_block(report, "geom objects:")) {
        const size_t name_end = line.find(' ', 2);
        const size_t count = line.rfind(' ');
        meshes.push_back({line.substr(2, name_end - 2), atol(line.c_str() + count + 1)});
    }
    std::sort(meshes.begin(), meshes.end());
    return meshes;
}

// "    0 (Base-mesh): [24 / 0 / 12 | triangle]" lines of assimp info.
MeshFaces assimp_meshes(const std::string& report) {
    MeshFaces meshes;
    bool in_list = false;
    for (const std::string& line : lines_of(report)) {
        if (line.compare(0, 8, "Meshes: ") == 0 && line.find("(name)") != std::string::npos) {
            in_list = true;
        } else if (in_list) {
            const size_t open = line.find('('), close = line.find("): [");
            if (open == std::string::npos || close == std::string::npos) break;
            const size_t bar = line.find(" | ", close);
            const size_t slash = line.rfind(" / ", bar);
            meshes.push_back({lower(line.substr(open + 1, close - open - 1)), atol(line.c_str() + slash + 3)});
        }
    }
    std::sort(meshes.begin(), meshes.end());
    return meshes;
}

const Camera* camera_by_id(const ColladaScene& scene, const char* id) {
    for (const std::unique_ptr<Camera>& camera : scene.cameras)
        if (camera->id == id) return camera.get();
    return nullptr;
}

const Light* light_by_id(const ColladaScene& scene, const char* id) {
    for (const std::unique_ptr<Light>& light : scene.lights)
        if (light->id == id) return light.get();
    return nullptr;
}

}  // namespace

TEST(BlenderFiles, StaticSceneAgreesWithAssimp) {
    if (!assimp_installed()) GTEST_SKIP() << "assimp (assimp-utils) is not installed";
    const std::string file = blender_fixture("static_scene.dae");
    const ProcessResult ours = run_tool_dae(file);
    ASSERT_EQ(ours.status, 0) << ours.err;
    const ProcessResult theirs = run_assimp_info(file);
    ASSERT_EQ(theirs.status, 0) << theirs.err;

    std::map<std::string, long> a = report_counts(ours.out), b = report_counts(theirs.out);
    EXPECT_EQ(a["cameras"], 1);
    EXPECT_EQ(a["cameras"], b["Cameras"]);
    EXPECT_EQ(a["lights"], 2);
    EXPECT_EQ(a["lights"], b["Lights"]);
    EXPECT_EQ(a["materials"] - 1, b["Materials"]);  // ours counts the default material
    EXPECT_EQ(a["geom objects"], b["Meshes"]);      // one per triangles element (per material)
    EXPECT_EQ(a["nodes"], b["Nodes"]);              // the master node stands for the scene root
    EXPECT_EQ(a["triangles"], b["Faces"]);
    EXPECT_EQ(a["animations"], b["Animation Channels"]);
    EXPECT_EQ(a["textures"], 1);

    // The same tree (Blender's parent chain Rig > Base > Column > Cap), and
    // the same triangles in each primitive list of each geometry.
    const Tree tree = our_tree(ours.out);
    EXPECT_EQ(tree.size(), 9u);
    EXPECT_EQ(tree, assimp_tree(theirs.out)) << ours.out << theirs.out;
    const MeshFaces meshes = our_meshes(ours.out);
    EXPECT_EQ(meshes.size(), 5u);
    EXPECT_EQ(meshes, assimp_meshes(theirs.out)) << ours.out << theirs.out;
}

TEST(BlenderFiles, StaticSceneKeepsWhatBlenderPlaced) {
    ColladaScene scene;
    load_collada_file(blender_fixture("static_scene.dae"), scene);

    // Blender writes the horizontal field of view only.
    const Camera* eye = camera_by_id(scene, "eye-camera");
    ASSERT_NE(eye, nullptr);
    EXPECT_FLOAT_EQ(eye->xfov, 60);
    EXPECT_FLOAT_EQ(eye->yfov, -1);
    EXPECT_FLOAT_EQ(eye->znear, 0.1f);
    EXPECT_FLOAT_EQ(eye->zfar, 100);
    // The view matrix takes the camera's position (7, -7, 5) to the origin,
    // and the world origin, which it looks towards, lies ahead (negative z).
    Vector4 at;
    mat_transform(eye->view_matrix, Vector4{7, -7, 5, 1}, at);
    EXPECT_NEAR(at.x, 0, 1e-4);
    EXPECT_NEAR(at.y, 0, 1e-4);
    EXPECT_NEAR(at.z, 0, 1e-4);
    mat_transform(eye->view_matrix, Vector4{0, 0, 0, 1}, at);
    EXPECT_LT(at.z, -5);
    EXPECT_LT(fabsf(at.x), 1);

    const Light* lamp = light_by_id(scene, "lamp-light");
    const Light* fill = light_by_id(scene, "fill-light");
    ASSERT_NE(lamp, nullptr);
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(lamp->type, 1);
    EXPECT_FLOAT_EQ(lamp->position.x, 3);
    EXPECT_FLOAT_EQ(lamp->position.y, -2);
    EXPECT_FLOAT_EQ(lamp->position.z, 6);
    EXPECT_FLOAT_EQ(fill->position.x, -4);
    EXPECT_FLOAT_EQ(fill->position.y, 3);
    EXPECT_FLOAT_EQ(fill->position.z, 3);

    // The sampler/surface newparam chain leads to the image beside the file.
    ASSERT_EQ(scene.textures.size(), 1u);
    const std::string texture = scene.scene_directory + "checker.png";
    EXPECT_EQ(scene.textures[0].path, texture);
    EXPECT_EQ(scene.textures[0].effect_id, "checker-effect");
    EXPECT_TRUE(scene.textures[0].diffuse);
    EXPECT_EQ(access(texture.c_str(), R_OK), 0);
    int textured_materials = 0;
    for (const std::unique_ptr<Material>& material : scene.materials) {
        if (material->id == "checker-material") {
            EXPECT_EQ(material->diff_tex_fname, texture);
            textured_materials++;
        } else {
            EXPECT_EQ(material->diff_tex_fname, "");
        }
    }
    EXPECT_EQ(textured_materials, 1);

    // Every primitive list is bound to its material and carries texture
    // coordinates; the vertex colours' COLOR input only widens the stride.
    for (const std::unique_ptr<GeomObject>& object : scene.geom_objects) {
        SCOPED_TRACE(object->id);
        ASSERT_GE(object->material_index, 1);
        EXPECT_EQ(scene.materials[object->material_index]->id, object->material);
        EXPECT_EQ(object->itexcoords.size(), object->ivertices.size());
        EXPECT_EQ(object->inormals.size(), object->ivertices.size());
    }

    // Cap's world matrix is Rig · Base · Column · Cap: rotations of 30 and
    // 15 degrees about z, heights 0.5 + 1.5 + 1.3 above Rig at (1, -1, 0),
    // Cap's own scale of 0.5 along z.
    Objects3D objects;
    adopt_collada_scene(scene, objects);
    Matrix4 cap;
    objects.get_node_matrix(cap, "cap");
    const float c45 = sqrtf(0.5f);
    const float expected[16] = {c45, c45, 0, 0, -c45, c45, 0, 0, 0, 0, 0.5f, 0, 1, -1, 3.3f, 1};
    for (int i = 0; i < 16; i++) EXPECT_NEAR(cap[i], expected[i], 1e-5) << "element " << i;
}

TEST(BlenderFiles, StaticSceneLoadsWithItsTexture) {
    test_gl_context();
    data_clear_entries();
    data_mode = DATA_LOOSE;
    Objects3D scene;
    ASSERT_TRUE(scene.load(blender_fixture("static_scene.dae").c_str()));
    EXPECT_EQ(scene.cur_cam, 0);
    const Material* checker = scene.get_material("checker-material");
    ASSERT_NE(checker->texture, nullptr);
    EXPECT_NE(checker->texture->gl_name, 0u);
    EXPECT_EQ(checker->texture->width, 8u);
    EXPECT_EQ(checker->texture->height, 8u);
    EXPECT_EQ(scene.get_material("grey-material")->texture, nullptr);
    EXPECT_TRUE(scene.find_geom_object("base-mesh")->textured);
    EXPECT_FALSE(scene.find_geom_object("column-mesh")->textured);
    for (const std::unique_ptr<GeomObject>& object : scene.geom_objects)
        EXPECT_NE(object->vertex_buffer, 0u) << object->id;
    data_clear_entries();
}

// A model exported with Blender's default settings whose texture is named
// as a maker names it, "Rusty Metal Plate.png": the document writes
// Rusty%20Metal%20Plate.png, the loader decodes and lower-cases it, and the
// file on disk is found whatever its case. Write mode packs the image under
// the lower-case name, which read mode then finds.
TEST(BlenderFiles, TextureNamedWithCapitalsAndSpacesLoadsInEveryMode) {
    test_gl_context();
    const std::string path = blender_fixture("texture_names.dae");
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    const std::string ztl = testing::TempDir() + "texture_names.ztl";
    for (DataMode mode : {DATA_LOOSE, DATA_WRITE, DATA_READ}) {
        SCOPED_TRACE(mode);
        data_clear_entries();
        data_mode = mode;
        if (mode == DATA_READ) read_datafile_from(ztl.c_str());
        Objects3D scene;
        ASSERT_TRUE(scene.load(path.c_str()));
        const Material* plate = scene.get_material("rusty_metal-material");
        EXPECT_EQ(plate->diff_tex_fname, folder + "rusty metal plate.png");
        ASSERT_NE(plate->texture, nullptr);
        EXPECT_NE(plate->texture->gl_name, 0u);
        EXPECT_EQ(plate->texture->width, 8u);
        EXPECT_EQ(plate->texture->height, 8u);
        const GeomObject* mesh = scene.find_geom_object("plate-mesh");
        EXPECT_TRUE(mesh->textured);
        EXPECT_NE(mesh->vertex_buffer, 0u);
        EXPECT_EQ(scene.cameras.size(), 1u);
        EXPECT_EQ(scene.lights.size(), 1u);
        if (mode == DATA_WRITE) {
            std::vector<std::string> images;
            for (const DataEntry& entry : data_entries())
                if (entry.name.compare(0, path.size(), path) != 0) images.push_back(entry.name);
            EXPECT_EQ(images, std::vector<std::string>{folder + "rusty metal plate.png"});
            write_datafile_to(ztl.c_str());
        }
    }
    data_clear_entries();
    data_mode = DATA_LOOSE;
    unlink(ztl.c_str());
}

// The same model drawn as its scene would draw it: the rust-coloured plate
// fills the middle of the picture through the file's camera.
TEST(BlenderFiles, TextureNamedWithCapitalsAndSpacesIsDrawn) {
    const std::string out = testing::TempDir() + "texture_names.png";
    const ProcessResult r = process_run({PLUVOS_TOOL_BINARY, "render", blender_fixture("texture_names.dae"), out,
                                         "--size", "320x180", "--camera", "0", "--no-shadows"},
                                        testing::TempDir(), 300);
    ASSERT_EQ(r.status, 0) << r.err;
    data_mode = DATA_LOOSE;
    Image image;
    ASSERT_TRUE(image_load(out.c_str(), &image));
    const size_t channels = image.bits_per_pixel / 8;
    int pixels = 0, rust = 0;
    for (unsigned y = image.height * 2 / 5; y < image.height * 3 / 5; y++) {
        for (unsigned x = image.width * 2 / 5; x < image.width * 3 / 5; x++) {
            const unsigned char* p = image.pixels + channels * ((size_t)y * image.width + x);
            pixels++;
            // The texture's orange: red well above green, green above blue.
            rust += p[0] > 60 && p[0] > p[1] + 25 && p[1] > p[2];
        }
    }
    EXPECT_GT(rust, pixels * 3 / 4) << rust << " of " << pixels;
    image_free(&image);
    unlink(out.c_str());
}

TEST(BlenderFiles, RejectsWhatIsOutsideTheSubset) {
    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        // triangulate off: Blender writes polylist.
        {"polylist.dae", "Found neither triangles nor polygons in mesh cube-mesh!"},
        // Sampled object animation: a matrix channel aimed at the node's
        // "transform" element.
        {"animated_matrix.dae", "Unknown animation target cube/transform\n"},
        // Decomposed channels: location.X, rotationZ.ANGLE, ...
        {"animated_decomposed.dae", "Unknown animation target cube/location.x\n"},
        // Bezier keys: samplers with IN_TANGENT and OUT_TANGENT inputs.
        {"bezier.dae", "Unknown semantic in_tangent in animation action_container-translate"},
        {"orthographic.dae", "No camera perspective info found for camera plan-camera\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        expect_tool_rejects(blender_fixture(c.file), c.message);
    }
}
