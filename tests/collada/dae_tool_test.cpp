// pluvos-tool dae: the counts it prints agree with assimp's on files inside
// the subset, and files outside it end with the loader's exact message and
// status 1.
#include <gtest/gtest.h>

#include <string>

#include "collada/dae_support.h"

TEST(DaeTool, CountsAgreeWithAssimp) {
    if (!assimp_installed()) GTEST_SKIP() << "assimp (assimp-utils) is not installed";
    const std::string file = collada_fixture("skinned.dae");
    const ProcessResult ours = run_tool_dae(file);
    ASSERT_EQ(ours.status, 0) << ours.err;
    const ProcessResult theirs = run_assimp_info(file);
    ASSERT_EQ(theirs.status, 0) << theirs.err;
    std::map<std::string, long> a = report_counts(ours.out), b = report_counts(theirs.out);
    EXPECT_EQ(a["cameras"], b["Cameras"]);
    EXPECT_EQ(a["lights"], b["Lights"]);
    EXPECT_EQ(a["materials"] - 1, b["Materials"]);  // ours counts the default material
    EXPECT_EQ(a["geom objects"], b["Meshes"]);      // one per primitive list
    EXPECT_EQ(a["nodes"], b["Nodes"]);              // the master node stands for the scene root
    EXPECT_EQ(a["triangles"], b["Faces"]);
    EXPECT_EQ(a["animations"], b["Animation Channels"]);

    // The tree, the objects, the channels and the skins.
    for (const char* line : {"node tree:\n  Master node\n    armature\n      hip\n        knee\n    arm\n",
                             "  arm-mesh material skin-material triangles 2\n",
                             "  knee-bend target knee type rotation keys 3\n",
                             "  default_anim target hip type translation keys 2\n",
                             "  prop-spin target prop type matrix keys 2\n",
                             "  arm-skin skin arm-mesh joints 3\n"})
        EXPECT_NE(ours.out.find(line), std::string::npos) << line << "\nin\n" << ours.out;
}

TEST(DaeTool, RejectsWhatIsOutsideTheSubset) {
    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {"rejected_polylist.dae", "Found neither triangles nor polygons in mesh arm-mesh!"},
        {"rejected_transform.dae", "Unknown animation target prop/transform\n"},
        {"rejected_orthographic.dae", "No camera perspective info found for camera eye\n"},
        {"rejected_bezier.dae", "Unknown semantic in_tangent in animation default_anim"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        expect_tool_rejects(collada_fixture(c.file), c.message);
    }
    const ProcessResult usage = process_run({PLUVOS_TOOL_BINARY, "dae"}, "", 60);
    EXPECT_EQ(usage.status, 2);
}
