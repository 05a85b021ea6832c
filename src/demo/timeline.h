// The timeline's per-frame mechanics, shared by the real-time loop and the
// offline renderer: which scenes run at a beat, and the one quit request
// when the music has ended.
#pragma once

#include <vector>

class Scene;

// A scene is active while start beat <= beat < end beat.
bool scene_is_active(const Scene& scene, float beat);

// Runs every active scene in list order: reset_gl_state, resize, render.
void render_timeline(const std::vector<Scene*>& scenes, float beat, int width, int height);

// Pushes one quit request into the window's event queue the first time the
// music is seen not playing; never again in this process.
void signal_music_end(bool playing);
