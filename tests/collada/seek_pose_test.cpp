// A skinned model animated out of order, as a run that seeks does: the pose
// at a time depends on that time only, never on the times seen before, even
// with the skinning cache built and the buffers uploaded in between.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "collada/dae_support.h"
#include "support/gl_context.h"
#include "util/data/datafile.h"

namespace {

// The skinned positions of every object after animating to `time` and
// drawing (which uploads them and clears their dirty mark).
std::vector<std::vector<float>> pose_at(Objects3D* scene, float time) {
    scene->animate(time);
    scene->draw(false);
    std::vector<std::vector<float>> pose;
    for (const auto& object : scene->geom_objects) pose.push_back(object->buffer_vertices);
    return pose;
}

TEST(SeekPose, SkinnedPoseDependsOnTheTimeOnly) {
    test_gl_context();
    data_clear_entries();
    data_mode = DATA_LOOSE;
    char dir_template[] = "/tmp/pluvos_seek_pose_XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    const std::string dir = dir_template;
    const std::string path = dir + "/robot.dae";
    ASSERT_EQ(system(("cp '" + collada_fixture("skinned.dae") + "' '" + path + "'").c_str()), 0);

    // Each expected pose from a model that sees only that time.
    Objects3D fresh_late, fresh_early;
    ASSERT_TRUE(fresh_late.load(path.c_str()));
    ASSERT_TRUE(fresh_early.load(path.c_str()));
    const float length = fresh_late.compute_animation_length();
    ASSERT_GT(length, 0.0f);
    const float late = 0.75f * length, early = 0.25f * length;
    const auto expected_late = pose_at(&fresh_late, late);
    const auto expected_early = pose_at(&fresh_early, early);
    ASSERT_NE(expected_early, expected_late) << "the fixture does not move";

    // Forward in small steps (the cache is built on the way), then jumps
    // forward and back: each pose is the one of its time.
    Objects3D seeking;
    ASSERT_TRUE(seeking.load(path.c_str()));
    for (int step = 0; step <= 8; ++step) pose_at(&seeking, early * step / 8);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(pose_at(&seeking, late), expected_late);
        EXPECT_EQ(pose_at(&seeking, early), expected_early);
        EXPECT_EQ(pose_at(&seeking, 0.0f), pose_at(&fresh_early, 0.0f));
    }
    ASSERT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
}

}  // namespace
