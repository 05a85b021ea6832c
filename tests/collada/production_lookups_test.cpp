// The production models hold what their scenes look up (nodes, geometry
// objects, materials, cameras, lights), the city's buildings come first and
// rise floor by floor, the robots' skins move with their joints, panels and
// screens carry texture coordinates, every texture they name decodes, and
// an independent COLLADA reader (assimp) finds the same records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "collada/production_models.h"
#include "collada/record_compare.h"
#include "support/process.h"
#include "util/data/datafile.h"
#include "util/objects3d/dae_loader.h"
#include "util/texture/image.h"

namespace {

struct Lookups {
    const char* file;
    std::vector<const char*> nodes, objects, materials;
    size_t min_cameras, max_cameras, min_lights;
    bool skinned;                        // robots skinned to a skeleton
    std::vector<const char*> textured;   // objects drawn with a texture (panels, screens)
    std::vector<const char*> mapped;     // objects with texture coordinates for a texture set later
};

const size_t ANY = 1000;

const Lookups kLookups[] = {
    {"intro.dae", {"object01", "object02", "object03", "object04"}, {"robot_img-lib", "pluvo_img-lib"},
     {"_17___default", "_11___default"}, 1, ANY, 0, true, {"robot_img-lib", "pluvo_img-lib"}, {}},
    {"pluvo_walk.dae", {}, {"pluvo-lib"}, {}, 1, ANY, 0, true, {"pluvo-lib"}, {}},
    {"bot_green_run.dae", {}, {"bot_green-lib"}, {}, 1, ANY, 0, true, {"bot_green-lib"}, {}},
    {"highbot_walk.dae", {}, {"highbot-lib"}, {}, 1, ANY, 0, true, {"highbot-lib"}, {}},
    {"smallbot_walk.dae", {}, {"smallbot01-lib"}, {}, 1, ANY, 0, true, {"smallbot01-lib"}, {}},
    // Several lights: the presentation removes three and keeps the rest.
    {"businessparty.dae", {"loft03"}, {"loft03-lib"}, {}, 1, ANY, 4, true, {"loft03-lib"}, {}},
    // No camera of its own: cameras 0 and 1 are then the two flights'.
    {"city_logo_lights.dae", {"signs_illu", "logo_wire"}, {}, {"_16___default", "_17___default"}, 0, 0, 0,
     false, {}, {}},
    {"citycam1.dae", {}, {}, {}, 1, 1, 0, false, {}, {}},
    {"citycam2.dae", {}, {}, {}, 1, 1, 0, false, {}, {}},
    {"bots_brainwaves.dae", {"bots_wire"},
     {"brainwave01-lib", "brainwave02-lib", "brainwave03-lib", "brainwave04-lib", "brainwave05-lib"}, {}, 0, ANY,
     0, true, {},
     {"brainwave01-lib", "brainwave02-lib", "brainwave03-lib", "brainwave04-lib", "brainwave05-lib"}},
    {"greetings.dae", {}, {}, {}, 1, ANY, 0, true, {}, {}},
    {"outro.dae", {"object01", "object02", "code_img", "music_img", "art_img"},
     {"code_img-lib", "music_img-lib", "art_img-lib"}, {}, 1, ANY, 0, true,
     {"code_img-lib", "music_img-lib", "art_img-lib"}, {}},
};

ColladaScene load_scene(const std::string& name) {
    ColladaScene scene;
    load_collada(production_model_path(name).c_str(), std::unique_ptr<Node>(new Node()), scene);
    return scene;
}

template <class Record>
const Record* find_id(const std::vector<std::unique_ptr<Record>>& list, const std::string& id) {
    for (const std::unique_ptr<Record>& r : list)
        if (r->id == id) return r.get();
    return nullptr;
}

// Largest distance any vertex of a skinned object moves between two times.
float largest_motion(Objects3D& model, const GeomObject& object, float t0, float t1) {
    model.animate(t0);
    const std::vector<float> before = object.mesh_ptr->vertices;
    model.animate(t1);
    const std::vector<float>& after = object.mesh_ptr->vertices;
    float largest = 0;
    for (size_t k = 0; k + 2 < before.size(); k += 3)
        largest = std::max(largest, std::hypot(after[k] - before[k], after[k + 1] - before[k + 1],
                                               after[k + 2] - before[k + 2]));
    return largest;
}

float object_height(const GeomObject& object) {
    float lo = 1e30f, hi = -1e30f;
    for (int v : object.ivertices) {
        lo = std::min(lo, object.mesh_ptr->vertices[3 * v + 2]);
        hi = std::max(hi, object.mesh_ptr->vertices[3 * v + 2]);
    }
    return hi - lo;
}

class ProductionLookups : public ::testing::TestWithParam<Lookups> {};

std::string lookup_label(const ::testing::TestParamInfo<Lookups>& info) {
    return production_model_label(info.param.file);
}

}  // namespace

TEST_P(ProductionLookups, NamesWhatItsSceneLooksUp) {
    const Lookups& want = GetParam();
    const ColladaScene scene = load_scene(want.file);
    for (const char* id : want.nodes) EXPECT_NE(find_id(scene.nodes, id), nullptr) << "node " << id;
    for (const char* id : want.objects) EXPECT_NE(find_id(scene.geom_objects, id), nullptr) << "object " << id;
    for (const char* id : want.materials) EXPECT_NE(find_id(scene.materials, id), nullptr) << "material " << id;
    EXPECT_GE(scene.cameras.size(), want.min_cameras);
    EXPECT_LE(scene.cameras.size(), want.max_cameras);
    EXPECT_GE(scene.lights.size(), want.min_lights);
    for (const char* id : want.textured) {
        const GeomObject* object = find_id(scene.geom_objects, id);
        ASSERT_NE(object, nullptr) << id;
        EXPECT_FALSE(object->itexcoords.empty()) << id;
        EXPECT_TRUE(object->textured) << id;
    }
    for (const char* id : want.mapped) {
        const GeomObject* object = find_id(scene.geom_objects, id);
        ASSERT_NE(object, nullptr) << id;
        EXPECT_FALSE(object->itexcoords.empty()) << id;
    }
}

// Every skin's joints are joint nodes of the file with channels, animating
// the model moves the skinned vertices by a good part of the robot's height
// (legs and arms swing) early in the loop, and the feet stay on the floor.
TEST_P(ProductionLookups, SkinnedRobotsMoveWithTheirJoints) {
    const Lookups& want = GetParam();
    Objects3D model;
    collada_model(production_model_path(want.file), model);
    EXPECT_EQ(!model.controllers.empty(), want.skinned);
    if (!want.skinned) return;
    model.compute_animation_length();
    model.loop_animation = true;
    ASSERT_GT(model.animation_length, 0);
    for (const std::unique_ptr<Controller>& controller : model.controllers) {
        SCOPED_TRACE(controller->id);
        ASSERT_EQ(controller->joints.size(), controller->joint_strings.size());
        size_t animated = 0;
        for (size_t k = 0; k < controller->joints.size(); k++) {
            const Node& joint = *model.nodes[controller->joints[k]];
            EXPECT_EQ(joint.id, controller->joint_strings[k]);
            EXPECT_GE(joint.joint_depth, 0) << joint.id;  // a JOINT node
            animated += !joint.animations.empty();
        }
        EXPECT_EQ(animated, controller->joints.size());
        const GeomObject* object = find_id(model.geom_objects, controller->skin_source);
        ASSERT_NE(object, nullptr);
        const float height = object_height(*object);
        float largest = 0;
        // Times off the beat grid, so no swing is sampled only at its rest.
        for (int q = 1; q <= 6; q++)
            largest = std::max(largest, largest_motion(model, *object, 0, model.animation_length * q / 37));
        EXPECT_GT(largest, height * 0.08f) << "height " << height;
        // The feet stay on the ground: over the loop the robot's lowest
        // point neither sinks into the floor nor lifts far off it.
        for (int k = 0; k < 32; k++) {
            model.animate(model.animation_length * k / 32);
            float lowest = 1e30f;
            for (size_t i = 2; i < object->mesh_ptr->vertices.size(); i += 3)
                lowest = std::min(lowest, object->mesh_ptr->vertices[i]);
            EXPECT_GT(lowest, -0.02f * height) << "at " << k << "/32 of the loop";
            EXPECT_LT(lowest, 0.06f * height) << "at " << k << "/32 of the loop";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Production, ProductionLookups, ::testing::ValuesIn(kLookups), lookup_label);

// The first 29 geometry objects of the city are its buildings: standing on
// the ground, of many heights, each cut into floors so it rises gradually.
TEST(ProductionCity, TwentyNineBuildingsOfVariedHeightComeFirst) {
    const ColladaScene scene = load_scene("city_logo_lights.dae");
    ASSERT_GE(scene.geom_objects.size(), 29u);
    std::set<int> heights;
    float lowest = 1e30f, highest = 0;
    for (size_t i = 0; i < 29; i++) {
        const GeomObject& building = *scene.geom_objects[i];
        SCOPED_TRACE(building.id);
        EXPECT_EQ(building.id.compare(0, 8, "building"), 0);
        std::set<int> levels;
        float bottom = 1e30f;
        for (int v : building.ivertices) {
            levels.insert((int)std::lround(building.mesh_ptr->vertices[3 * v + 2]));
            bottom = std::min(bottom, building.mesh_ptr->vertices[3 * v + 2]);
        }
        EXPECT_EQ(bottom, 0.0f);
        EXPECT_GE(levels.size(), 4u);  // ground, floors, roof
        const float h = object_height(building);
        heights.insert((int)std::lround(h / 10));
        lowest = std::min(lowest, h);
        highest = std::max(highest, h);
    }
    EXPECT_GE(heights.size(), 20u);
    EXPECT_GT(highest, 2.5f * lowest);
}

// Each flight's camera sits under a node whose channels move it.
TEST(ProductionCity, CameraFlightsMoveTheirCamera) {
    for (const char* file : {"citycam1.dae", "citycam2.dae"}) {
        SCOPED_TRACE(file);
        Objects3D flight;
        collada_model(production_model_path(file), flight);
        ASSERT_EQ(flight.cameras.size(), 1u);
        const Node* holder = nullptr;
        for (const std::unique_ptr<Node>& node : flight.nodes)
            if (!node->cameras.empty()) holder = node.get();
        ASSERT_NE(holder, nullptr);
        EXPECT_FALSE(holder->animations.empty());
        flight.compute_animation_length();
        EXPECT_GE(flight.animation_length, 20);
        flight.animate(0);
        const Matrix4 start = flight.cameras[0]->view_matrix;
        flight.animate(flight.animation_length / 2);
        const Matrix4 middle = flight.cameras[0]->view_matrix;
        EXPECT_GT(std::fabs(start[12] - middle[12]) + std::fabs(start[13] - middle[13]) +
                      std::fabs(start[14] - middle[14]),
                  1000);
    }
}

// Every texture the models name exists and decodes with the program's
// loaders, and together they use every image format the program reads; the
// presentation's portraits decode too.
TEST(ProductionModels, TexturesDecodeInEveryFormat) {
    std::set<std::string> kinds;
    data_mode = DATA_LOOSE;
    for (const std::string& name : production_model_names()) {
        const ColladaScene scene = load_scene(name);
        for (const ColladaTexture& texture : scene.textures) {
            SCOPED_TRACE(texture.path);
            Image image;
            ASSERT_TRUE(image_load(texture.path.c_str(), &image));
            EXPECT_GE(image.width, 64u);
            image_free(&image);
            std::string kind = texture.path.substr(texture.path.rfind('.') + 1);
            if (kind == "tga") {
                FILE* file = fopen(texture.path.c_str(), "rb");
                ASSERT_NE(file, nullptr);
                unsigned char header[3] = {0, 0, 0};
                ASSERT_EQ(fread(header, 1, 3, file), 3u);
                fclose(file);
                kind += std::to_string(header[2]);
            }
            kinds.insert(kind);
        }
    }
    EXPECT_EQ(kinds, (std::set<std::string>{"bmp", "jpg", "png", "tga2", "tga10"}));
    // The presentation's portrait strips, loaded by the scene itself.
    for (int k = 1; k <= 5; k++) {
        const std::string path = production_model_path("bots" + std::to_string(k) + ".png");
        SCOPED_TRACE(path);
        Image image;
        ASSERT_TRUE(image_load(path.c_str(), &image));
        EXPECT_EQ(image.width, 256u);
        EXPECT_EQ(image.height, 512u);
        image_free(&image);
    }
}

namespace {

// The numbers a listing prints as "label: number", by label.
std::map<std::string, long> listed_counts(const std::string& output) {
    std::map<std::string, long> counts;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos || line[0] == ' ') continue;
        char* end = nullptr;
        const std::string value = line.substr(colon + 1);
        const long number = strtol(value.c_str(), &end, 10);
        if (end != value.c_str()) counts[line.substr(0, colon)] = number;
    }
    return counts;
}

// From the listing of `pluvos-tool dae`: the joints of all skins and the
// number of distinct animated nodes (from its controller and animation
// lines, "  ID skin GEOMETRY joints N" and "  ID target NODE type ...").
void tool_skins_and_targets(const std::string& output, long* joints, long* targets) {
    std::istringstream lines(output);
    std::string line, section;
    std::set<std::string> animated;
    *joints = 0;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        if (line[0] != ' ') {
            section = line.substr(0, line.find(':'));
            continue;
        }
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (section == "controllers" && w.size() == 5 && w[3] == "joints") *joints += std::stol(w[4]);
        if (section == "animations" && w.size() >= 3 && w[1] == "target") animated.insert(w[2]);
    }
    *targets = (long)animated.size();
}

}  // namespace

// assimp (an independent COLLADA reader) reads every model and counts the
// same nodes, meshes, materials, cameras, lights, faces, bones and animated
// nodes as the program's own loader listed by `pluvos-tool dae`.
TEST(ProductionModels, AssimpCountsAgreeWithTheToolsListing) {
    for (const std::string& name : production_model_names()) {
        SCOPED_TRACE(name);
        const ProcessResult assimp = process_run({"assimp", "info", production_model_path(name)}, "/", 120);
        ASSERT_EQ(assimp.status, 0) << assimp.err;
        const ProcessResult tool = process_run({PLUVOS_TOOL_BINARY, "dae", production_model_path(name)}, "/", 120);
        ASSERT_EQ(tool.status, 0) << tool.err;
        std::map<std::string, long> theirs = listed_counts(assimp.out), ours = listed_counts(tool.out);
        long joints = 0, targets = 0;
        tool_skins_and_targets(tool.out, &joints, &targets);
        // assimp's root node is the visual scene, where the loader has its
        // master node.
        EXPECT_EQ(theirs["Nodes"], ours["nodes"]);
        EXPECT_EQ(theirs["Cameras"], ours["cameras"]);
        EXPECT_EQ(theirs["Lights"], ours["lights"]);
        EXPECT_EQ(theirs["Animation Channels"], targets);
        if (ours["geom objects"] == 0) {
            // A file without geometry (a camera flight) is shown by assimp's
            // info with a stand-in skeleton mesh of its own.
            EXPECT_NE(assimp.out.find("SkeletonMaterial"), std::string::npos);
            continue;
        }
        EXPECT_EQ(theirs["Meshes"], ours["geom objects"]);
        EXPECT_EQ(theirs["Materials"], ours["materials"] - 1);  // no default material there
        EXPECT_EQ(theirs["Faces"], ours["triangles"]);
        EXPECT_EQ(theirs["Bones"], joints);
    }
}
