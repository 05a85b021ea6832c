// A Demo built inside the test process from the packed data file, with a
// timeline of test scenes in place of the production's, so that tests see the
// real frame, clock, capture and start-up paths draw what they put there.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "demo/demo.h"
#include "scenes/scene/scene.h"

// Opens a width x height window, reads data.ztl from the demo's working
// folder (which becomes the current folder) and builds the Demo, resized to
// the window. The Demo lives until the process ends.
std::unique_ptr<Demo> make_test_demo(int width, int height, const std::vector<TimelineEntry>& timeline);

// Clears the letterboxed picture to white in every frame it is active: a
// flash over exactly its beat interval.
class FlashScene : public Scene {
public:
    void init() override;
    void render() override;
};

// What a scene saw in one of its render calls.
struct ProbeRender {
    float beat;          // the music's beat, as the timeline reads it
    double seconds;      // the music's position in seconds
    bool virtual_clock;  // drawn on the virtual clock or a held one (priming or offline)
    double wall_seconds; // tick clock at the call
};

// Records every render call; once it has rendered for `quit_after_seconds`
// of wall time on the sound device's clock it pushes one quit request, which
// ends Demo::run after the frame.
class ProbeScene : public Scene {
public:
    explicit ProbeScene(double quit_after_seconds) : quit_after_seconds(quit_after_seconds) {}
    void init() override;
    void render() override;

    double quit_after_seconds;
    bool quit_pushed = false;
    std::vector<ProbeRender> renders;
};

// A PNG file's pixels as 8-bit RGBA, top row first; empty when unreadable.
struct RgbaImage {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
};
RgbaImage read_png(const std::string& path);

// A 16-bit PCM WAV file's frames mixed to mono floats in -1..1.
struct MonoSound {
    int rate = 0;
    std::vector<float> samples;
};
MonoSound read_wav_mono(const std::string& path);
