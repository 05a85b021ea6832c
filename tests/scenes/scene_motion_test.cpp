// The arithmetic several scenes share: panel flips and camera selection.
#include <gtest/gtest.h>

#include <climits>

#include "scenes/scene/scene_motion.h"

// Pins panel_flip_degrees and select_camera to literal results, mostly at the ends of their input
// ranges.
TEST(PanelFlip, TurnsInAndOutAtTheEdgesOfItsBlock) {
    // The turn takes half a unit at either end for both block lengths: phase 3.75 of 4 and 7.75 of
    // 8 both give 45.
    struct Case {
        float phase, block, degrees;
    } cases[] = {
        {0.0f, 4, -90}, {0.25f, 4, -45}, {0.5f, 4, 0},  {2.0f, 4, 0},
        {3.5f, 4, 0},   {3.75f, 4, 45},  {0.25f, 8, -45}, {7.75f, 8, 45},
        {7.5f, 8, 0},   {4.0f, 8, 0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(panel_flip_degrees(c.phase, c.block), c.degrees, 1e-4)
            << "phase " << c.phase << " of " << c.block;
    }
}

TEST(CameraSelection, PullsThePickBackToTheLastCamera) {
    unsigned index = 9;
    EXPECT_EQ(select_camera(index, 4), 3);
    EXPECT_EQ(index, 3u);
    index = 1;
    EXPECT_EQ(select_camera(index, 4), 1);
    EXPECT_EQ(index, 1u);
    // With no cameras the result is -1 and the unsigned index wraps to UINT_MAX.
    index = 0;
    EXPECT_EQ(select_camera(index, 0), -1);
    EXPECT_EQ(index, UINT_MAX);
}
