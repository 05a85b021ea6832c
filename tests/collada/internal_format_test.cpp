// The internal scene format: a COLLADA load written in write mode, packed
// into a data file and read back in read mode gives the same records; broken
// or incomplete entries are fatal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "collada/dae_support.h"
#include "collada/record_compare.h"
#include "support/death.h"
#include "util/data/datafile.h"
#include "util/objects3d/internal_format.h"

namespace {

// The parameter is a fixture's file name, so each name in the list below runs as a test of its
// own.
class RoundTrip : public ::testing::TestWithParam<const char*> {};

}  // namespace

// The COLLADA file is loaded twice: one copy is written and dies with the lambda, the other stays
// as the reference that the records read back are compared with. The path serves both as the file
// to parse and as the name under which the entries are stored.
TEST_P(RoundTrip, ReadModeGivesTheColladaLoadsRecords) {
    const std::string path = collada_fixture(GetParam());
    pack_and_reopen([&] {
        Objects3D written;
        collada_model(path, written);
        write_internal(written, path.c_str());
    });
    Objects3D loaded, read, again;
    collada_model(path, loaded);
    read_internal(read, path.c_str());
    // Compared before the second read, so a mismatch here comes from the first read alone.
    expect_same_records(loaded, read);
    // The same entries build a second, independent model.
    read_internal(again, path.c_str());
    expect_same_records(loaded, again);
    // Equal contents are not enough: the two models must own separate node objects, or changing
    // one would show in the other.
    EXPECT_NE(again.nodes[0].get(), read.nodes[0].get());
    // Entries and mode are global, so they are put back for whichever test runs next in this
    // process.
    data_clear_entries();
    data_mode = DATA_LOOSE;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RoundTrip, ::testing::Values("scene.dae", "skinned.dae"));

namespace {

const char* const kPath = "data/test/model.dae";

// A small model built in code: master node, node "Hip" with a camera, a
// light, a translation channel and a one-triangle mesh.
void small_model(Objects3D& model) {
    // Position in the vector is the node's index: the master node is 0 and Hip is 1. A parent has
    // to come before its children.
    model.nodes.emplace_back(new Node());
    model.nodes[0]->id = "Master node";
    model.nodes[0]->this_index = 0;
    model.nodes.emplace_back(new Node());
    Node& hip = *model.nodes[1];
    hip.id = "Hip";
    hip.parent = 0;
    hip.this_index = 1;
    // The link is stored in both directions, and has to agree with the parent set above.
    model.nodes[0]->children.push_back(1);
    model.cameras.emplace_back(new Camera());
    model.cameras[0]->id = "BigCam";
    hip.cameras.push_back(0);
    model.animations.emplace_back(new Animation());
    Animation& move = *model.animations[0];
    move.type = ANIMATION_TRANSLATION;
    // One key: a single time, value and interpolation entry. The w of 7 is there to show that it
    // gets lost.
    move.timeline = {0};
    move.translation = {Vector4{3, 4, 5, 7}};
    move.interpolation = {1};
    model.materials.emplace_back(new Material());
    model.meshes.emplace_back(new Mesh());
    // Nine floats at stride 3 make three vertices, so the valid indices are 0 to 2.
    model.meshes[0]->vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    model.meshes[0]->vertices_stride = 3;
    model.geom_objects.emplace_back(new GeomObject());
    GeomObject& tri = *model.geom_objects[0];
    tri.ivertices = {0, 1, 2};
    tri.mesh_id = 0;
    // Borrowed from the mesh the model owns; mesh_id is the form that can be stored.
    tri.mesh_ptr = model.meshes[0].get();
    hip.objects.push_back(0);
    model.master_node = model.nodes[0].get();
}

// Packs the small model, after `tamper` has changed it or added entries of
// its own first (write_internal then skips those names as duplicates).
void pack_small_model(const std::function<void(Objects3D&)>& tamper) {
    pack_and_reopen([&] {
        Objects3D model;
        small_model(model);
        tamper(model);
        write_internal(model, kPath);
    });
}

}  // namespace

TEST(InternalFormat, LowerCaseRulesEmptyKindsAndVectorW) {
    pack_small_model([](Objects3D&) {});
    Objects3D read;
    read_internal(read, kPath);
    EXPECT_EQ(read.cameras[0]->id, "bigcam");  // camera ids are lowered on reading
    EXPECT_EQ(read.nodes[1]->id, "Hip");       // other strings kept as stored
    EXPECT_TRUE(read.lights.empty());
    const Animation& move = *read.animations[0];
    EXPECT_TRUE(move.rotation_amount.empty());
    EXPECT_TRUE(move.matrix.empty());
    ASSERT_EQ(move.translation.size(), 1u);
    expect_vector(move.translation[0], Vector4{3, 4, 5, 1});  // w is not stored
    // Starts at -1 so that the 0 expected below must have been set by get_data: the empty matrix
    // array has an entry of zero bytes.
    int size = -1;
    free(get_data("data/test/model.dae.anim0matrix", &size));
    EXPECT_EQ(size, 0);
    free(get_data("data/test/model.dae.light0id", &size));
    data_clear_entries();
    data_mode = DATA_LOOSE;
}

TEST(InternalFormat, BrokenEntriesAreFatal) {
    // One way to spoil the small model or its entries, with the fatal message that reading it back
    // must give.
    struct Case {
        const char* name;
        std::function<void(Objects3D&)> tamper;
        std::string message;
        const char* read_path = nullptr;  // the scene read back, kPath when null
    };
    // The first cases add an entry under a name the writer uses, so theirs is the one kept. The
    // later ones put a bad index into the model, which is written as it stands and caught on
    // reading. With one mesh, one camera and one material only index 0 is valid, so 1 already
    // fails. The negative mesh id needs its own check ahead of the size check, because cast to
    // unsigned it would fail with the other message.
    const Case cases[] = {
        {"no header", [](Objects3D&) {}, "main_buffer is NULL", "data/test/other.dae"},
        {"short header",
         [](Objects3D&) {
             // Seven ints of 4 bytes give the 28 bytes in the message; a full header has eight.
             const int counts[7] = {1, 0, 1, 1, 0, 1, 1};
             add_data(counts, kPath, (int)sizeof(counts));
         },
         "Header data/test/model.dae in the data file has 28 bytes, 32 expected"},
        {"missing field entry",
         [](Objects3D&) {
             // The first count claims two cameras while the model has one, so the reader finds the
             // entries of camera 0 and stops at cam1id.
             const int counts[8] = {2, 0, 1, 1, 0, 1, 1, 2};
             add_data(counts, kPath, (int)sizeof(counts));
         },
         "Entry data/test/model.dae.cam1id is missing from the data file"},
        {"light block of 96 bytes",
         [](Objects3D& model) {
             // Without a light in the model the header would count none, and the reader would
             // never reach the short block.
             model.lights.emplace_back(new Light());
             char block[96] = {0};
             add_data(block, "data/test/model.dae.light0", 96);
         },
         "Failed assert pos == buffer_size\n pos is 100\n buffer_size is 96"},
        {"mesh id past the meshes", [](Objects3D& model) { model.geom_objects[0]->mesh_id = 1; },
         "Failed assert meshes.size() > (u32)newobj->mesh_id"},
        {"negative mesh id", [](Objects3D& model) { model.geom_objects[0]->mesh_id = -1; },
         "Failed assert newobj->mesh_id >= 0"},
        {"vertex index past the mesh", [](Objects3D& model) { model.geom_objects[0]->ivertices[2] = 3; },
         "Vertex index 3 in geom object 0 () of data/test/model.dae in the data file is out of "
         "range for 3 vertices"},
        {"child index past the nodes", [](Objects3D& model) { model.nodes[1]->children.push_back(5); },
         "Child index 5 of node \"Hip\" is out of range for 2 nodes"},
        {"camera index past the cameras", [](Objects3D& model) { model.nodes[1]->cameras[0] = 1; },
         "Camera index 1 of node \"Hip\" is out of range for 1 cameras"},
        {"parent after the node", [](Objects3D& model) { model.nodes[1]->parent = 1; },
         "Node 1 (Hip) of data/test/model.dae in the data file has the parent 1"},
        {"material index past the materials",
         [](Objects3D& model) { model.geom_objects[0]->material_index = 4; },
         "Material index 4 of object \"\" is out of range for 1 materials"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Packs anew for each case, so no tampering carries over to the next.
        pack_small_model(c.tamper);
        Objects3D read;
        EXPECT_FATAL(read_internal(read, c.read_path ? c.read_path : kPath), c.message);
    }
    data_clear_entries();
    data_mode = DATA_LOOSE;
}
