// The frame profile's scopes.
#include "util/util/frame_profile.h"

#include <chrono>

namespace {
// Scopes share this one profile: each constructor opens a level, its destructor closes it, and the
// scope that found no other open does the timing.
FrameProfile profile;

double now_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

FrameProfile& frame_profile() { return profile; }

void frame_profile_reset() {
    for (double& s : profile.seconds) s = 0.0;
}

ProfileScope::ProfileScope(ProfileStage stage) : stage_(stage) {
    if (!profile.enabled) return;
    entered_ = true;
    if (profile.open_scopes++ > 0) return;
    counting_ = true;
    if (profile.sync) profile.sync();
    started_ = now_seconds();
}

ProfileScope::~ProfileScope() {
    // Tests the flag kept from construction, so switching the profile on or off mid-scope leaves
    // open_scopes balanced.
    if (!entered_) return;
    if (counting_) {
        if (profile.sync) profile.sync();
        profile.seconds[stage_] += now_seconds() - started_;
    }
    --profile.open_scopes;
}
