// Scene selection by beat and the end-of-music quit request.
#include "demo/timeline.h"

#include <SDL/SDL.h>

#include "scenes/scene/scene.h"

namespace {
// Runs the scenes whose beat span holds the current beat, each prepared before it draws, and turns
// the first report of stopped music into a single SDL quit event, remembered here.
struct TimelineState {
    bool music_end_signalled = false;  // process-wide, set once
};
TimelineState timeline_state;
}  // namespace

bool scene_is_active(const Scene& scene, float beat) {
    // Spans 0 to 16 and 16 to 32 share no beat: 16 belongs to the second.
    return scene.start_beat <= beat && beat < scene.end_beat;
}

void render_timeline(const std::vector<Scene*>& scenes, float beat, int width, int height) {
    for (Scene* scene : scenes) {
        if (!scene_is_active(*scene, beat)) continue;
        scene->reset_gl_state();
        scene->resize(width, height);
        scene->render();
    }
}

void signal_music_end(bool playing) {
    if (playing || timeline_state.music_end_signalled) return;
    timeline_state.music_end_signalled = true;
    SDL_Event quit;
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}
