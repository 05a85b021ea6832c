// Where a frame's time goes, for the frame-budget benchmark: animation with
// CPU skinning, depth (shadow) passes, colour passes and screen effects.
//
// Off unless a measuring program switches it on; a scope then costs one
// test of a flag. When on, each outermost scope calls `sync` at its start
// and end (the benchmark sets it to a function that waits for the GPU, so
// the GL work a stage issued is counted in that stage) and adds its wall
// time to its stage. Nested scopes count once, in the outermost.
#pragma once

enum ProfileStage {
    PROFILE_SKINNING,  // Objects3D::animate: channels and CPU skinning
    PROFILE_DEPTH,     // depth-only passes: a shadowed draw's pre-pass and
                       // the six faces of each shadowed light
    PROFILE_COLOUR,    // ambient, light and unshadowed colour passes
    PROFILE_EFFECTS,   // faders, blurs, blocks, oscilloscope
    PROFILE_STAGE_COUNT
};

struct FrameProfile {
    bool enabled = false;
    void (*sync)() = nullptr;                    // called around each scope
    double seconds[PROFILE_STAGE_COUNT] = {};    // accumulated per stage
    int open_scopes = 0;                         // nesting depth
};

// The process's one profile.
FrameProfile& frame_profile();

// Clears the accumulated times.
void frame_profile_reset();

// Adds the time between its construction and destruction to `stage`.
class ProfileScope {
public:
    explicit ProfileScope(ProfileStage stage);
    ~ProfileScope();
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;

private:
    ProfileStage stage_;
    bool entered_ = false;   // the profile was on at construction
    bool counting_ = false;  // the outermost scope: its time is added
    double started_ = 0.0;
};
