// Effects: full-screen and overlay drawings that scenes own, configure and
// call every frame with the current time (the scenes pass the music's beat).
//
// Ownership: each scene creates its effects and keeps them for its lifetime.
// The destructor is not virtual: effects are never deleted through a base
// pointer.
#pragma once

namespace Effects {

struct Effect {
    // Draws the effect for `time`. The base version must be overridden: it
    // is a fatal placeholder report.
    virtual void render(float time);
};

}  // namespace Effects
