// The frame profile: off by default, outermost scopes only, sync around each.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "util/util/frame_profile.h"

namespace {
int syncs = 0;
void count_sync() { ++syncs; }

void busy(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
}  // namespace

TEST(FrameProfile, CountsOutermostScopesOnlyWhileOn) {
    FrameProfile& p = frame_profile();
    frame_profile_reset();
    syncs = 0;
    p.sync = count_sync;
    {
        ProfileScope off(PROFILE_DEPTH);  // off: nothing recorded, no sync
        busy(5);
    }
    EXPECT_EQ(p.seconds[PROFILE_DEPTH], 0.0);
    EXPECT_EQ(syncs, 0);

    p.enabled = true;
    {
        ProfileScope outer(PROFILE_COLOUR);
        busy(20);
        ProfileScope inner(PROFILE_EFFECTS);  // inside a colour pass: counted there
        busy(5);
    }
    {
        ProfileScope skin(PROFILE_SKINNING);
        busy(10);
    }
    p.enabled = false;
    p.sync = nullptr;
    EXPECT_EQ(syncs, 4);
    EXPECT_GE(p.seconds[PROFILE_COLOUR], 0.025);
    EXPECT_EQ(p.seconds[PROFILE_EFFECTS], 0.0);
    EXPECT_GE(p.seconds[PROFILE_SKINNING], 0.010);
    EXPECT_EQ(p.open_scopes, 0);
    frame_profile_reset();
    EXPECT_EQ(p.seconds[PROFILE_COLOUR], 0.0);
}
