// The demo driver: owns the timeline and the shared resources, and runs the
// main loop in which the music's position picks the scenes of each frame.
//
// Calling order: constructor (loads everything behind the loading screen),
// resize with the chosen window size, start, run, destruction. The shared
// resources live until the process ends; the scenes are released and
// destroyed by the destructor, in timeline order.
#pragma once

#include <string>
#include <vector>

#include "demo/frame_lead.h"
#include "demo/frame_times.h"
#include "demo/transport.h"
#include "platform/file_watch.h"

class FTBufferFont;
struct Music;
struct Fbo;
class AsciiEngine;
class Scene;
struct ShaderRegistry;

// One scene of a timeline with its beat interval [start_beat, end_beat).
struct TimelineEntry {
    Scene* scene;  // constructed, not yet initialised; the Demo takes it over
    float start_beat;
    float end_beat;
    const char* name = "scene";  // shown to the makers (static text)
};

// One scene of the production's timeline: its name, its interval and how it
// is made (a new scene, constructed but not initialised).
struct TimelineSlot {
    const char* name;
    float start_beat;
    float end_beat;
    Scene* (*make)();
};

// The production's timeline, in timeline order.
extern const TimelineSlot PRODUCTION_TIMELINE[];
extern const int PRODUCTION_TIMELINE_LENGTH;

class Demo {
public:
    // aspect_ratio: the picture's aspect (a single-precision quotient).
    // Loads the shared resources and the production's timeline.
    explicit Demo(float aspect_ratio);
    // Loads the shared resources and then `timeline` in place of the
    // production's, in list order: for tests and measurements that run
    // scenes of their own through the real frame, clock and capture.
    Demo(float aspect_ratio, const std::vector<TimelineEntry>& timeline);
    ~Demo();
    Demo(const Demo&) = delete;
    Demo& operator=(const Demo&) = delete;

    // New window size in pixels; the render target and the ASCII engine
    // follow it at once, the scenes in their next frame.
    void resize(int width, int height);
    // Fades the loading screen out, drawing what is planned of the warm-up
    // between the fade's frames and the rest after it, starts the music (at
    // `from_beat`, for the makers) and waits for beat 0. `audio_offset_ms` shifts the picture
    // clock against the sound to make up for output latency.
    void start(float from_beat = 0.0f, int audio_offset_ms = 0);
    // Handles window events and renders frames until Esc, a window close or
    // the end of the music. The makers' keys (Space, Left, Right, Page Up,
    // Page Down, Home, F1, F5) act on the run only when pressed; with `loop`
    // on, the run stays within its beats.
    void run();
    // One real-time frame: the quit request at the end of the music, clear,
    // the active scenes, the overlay when it is on, buffer swap. It shows the
    // music's time at which it is expected on screen (see frame_lead.h).
    void render_frame();
    // One frame without the swap at the music's time as it reads now (what
    // offline rendering captures, on the virtual clock).
    void draw_frame();
    // Gives every scene active at `beat` that has not drawn yet its first
    // frame at its own start beat (drawn and cleared away), so that its
    // first-frame values are those of a run from the beginning. The music's
    // clock is held at each start beat meanwhile (Music::hold) and released
    // after: the stream itself is not touched.
    void prime_first_frames(float beat);
    // Draws every scene that has not drawn yet into the back buffer once, at
    // its start beat, and clears it: the driver compiles its program
    // variants and makes its textures' levels at their first use, which
    // would otherwise stall each scene's first frames in the show; then it
    // draws every scene start once more after the frame before it, for the
    // variants the driver makes for that state (see demo.cpp). Each
    // scene's first-frame values are then those of its start beat, exactly
    // as when a run starting later primes it (prime_first_frames), so a
    // seek still shows what a run started there shows. A real-time run
    // starting at `from_beat` inside a scene also draws that beat's frame
    // once. The program's real-time run plans it before start, which draws
    // it step by step during the loading screen's fade-out; offline runs do
    // not warm up, so their pictures stay the same.
    void plan_warm_up(float from_beat);
    // Draws the next planned step; true while more steps remain.
    bool warm_up_step();
    // Waits for the drawing, clears the picture and forgets the plan
    // (nothing when no plan is left).
    void finish_warm_up();
    // The whole warm-up at once (planned from beat 0 unless planned before).
    void warm_up();
    // Moves a run to `beat`: primes the scenes that become active there and
    // moves the sound, so the next frame is the one a run started at that
    // beat shows. Paused, the run stays paused exactly at `beat`.
    void seek_to_beat(float beat);
    // Carries out one of the makers' keys.
    void transport(TransportAction action);
    // The overlay (beat, active scenes, frame rate and time, the last failed
    // shader reload) over the picture in the back buffer, with `font`.
    void draw_overlay();
    // The beat at the end of the music.
    float music_end_beat() const;
    // A --loose run's F5 (and --watch): every loose file read so far that
    // changed since, read again. Shader sources rebuild the programs built
    // from them; an image goes into the textures made from it; the music
    // description, its MIDI file or a controller template give new timing
    // and modulators (the stream plays on); any other file a scene's set-up
    // read (its model) sets that scene up again from the files, as a new
    // instance, which then continues at the current beat in the same
    // transport state. A file that cannot be read leaves what was made
    // from it as it was; each such file gives one message on standard error
    // and in reload_log (the overlay, switched on), and the run goes on.
    // Returns the number of files that failed.
    int reload_changed_files();
    // --watch: from start on, saves in the loose folder reload by themselves
    // once they have settled (see demo_reload.cpp). Set before start.
    bool watch = false;
    // Starts watching the loose folder: start does it in a --loose run with
    // --watch.
    void start_watching();
    // Once per frame of run: reads the watch's events and reloads when the
    // folder has been quiet long enough after a save; true when it did.
    bool poll_watch();

    std::vector<Scene*> scenes;  // the timeline, in timeline order; owned
    std::vector<const char*> scene_names;  // per scene, static texts
    int width = 0;
    int height = 0;
    float aspect_ratio;
    FTBufferFont* font = nullptr;             // shared resources, never freed
    Music* music = nullptr;
    ShaderRegistry* shaders = nullptr;
    Fbo* render_target = nullptr;
    AsciiEngine* ascii_engine = nullptr;

    LoopRange loop;                // --loop: set before run
    FrameTimesLog frame_times;     // --frame-times, --clock-times: opened before start, closed by the destructor
    bool overlay_visible = false;  // F1
    std::string reload_log;        // the failures of the last F5, "" if none

    // Set before add_scene: how the scene of each entry is made anew for a
    // reload (scenes without one keep their set-up).
    std::vector<Scene* (*)()> scene_makers;

private:
    std::vector<bool> scene_started;  // per scene: drawn at least once
    // One draw of the warm-up: the scene with that index alone, or -1 for
    // every scene on at `beat`.
    struct WarmUpStep {
        int scene;
        float beat;
    };
    std::vector<WarmUpStep> warm_up_plan;
    size_t warm_up_next = 0;  // the next step of warm_up_plan to draw
    std::vector<const char*> drawn_names;  // the scenes the last frame drew
    float drawn_beat = 0.0f;               // and the beat it showed
    FrameClock frame_clock;           // for the overlay
    // The end of the constructors: waits for the music's decoding.
    void finish_loading();
    FrameLead frame_lead;             // how far ahead of the clock real-time frames show
    // The production's assembly: the shared resources, then its scenes.
    void create_shared_resources();
    void add_production_scenes();
    void add_scene(Scene* scene, const char* name, float start_beat, float end_beat,
                   Scene* (*make)() = nullptr);

    // Reloading (demo_reload.cpp).
    std::vector<std::vector<std::string>> scene_files;  // per scene: the files its set-up read
    FileWatch* file_watch = nullptr;                    // --watch, from start on
    double watch_settle_at = -1.0;                      // tick seconds of the pending reload, -1 none
    bool set_up_scene_again(size_t index, std::string* what);
};
