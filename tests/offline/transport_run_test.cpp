// The makers' keys in a real-time run, pressed for real (xdotool into this
// process's window) while Demo::run plays stand-in scenes on the sound
// device's clock: seeking, pausing, the loop, shader reload, and the overlay
// that only the real-time frame shows.
#include <GL/glew.h>
#include <SDL/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "demo/offline.h"
#include "offline/demo_fixture.h"
#include "platform/audio_stream.h"
#include "platform/clock.h"
#include "support/process.h"
#include "util/data/datafile.h"
#include "util/music/music.h"
#include "util/shaderprogram/shaderprogram.h"

namespace {

// What the script scene saw in one render call.
struct Frame {
    float beat;             // the picture's beat
    double heard_seconds;   // the stream's position (what is heard)
    int64_t start_frame;    // where the device's sound counts from
    bool paused;
    bool held;              // a priming render
    double wall;
    size_t keys_sent;       // presses started before this frame
};

struct KeyPress {
    double at;                   // seconds of wall time after the first frame
    std::string key;             // xdotool's key name
    std::function<void()> before;  // run just before the press (may be empty)
    // When given, the press also waits until this holds (for a press that
    // must follow the effect of the one before, however slow the run is).
    std::function<bool()> ready = {};
};

// This process's window, captioned uniquely, for xdotool.
std::string own_window() {
    const std::string caption = "pluvos-transport-test-" + std::to_string(getpid());
    SDL_WM_SetCaption(caption.c_str(), nullptr);
    for (int i = 0; i < 100; ++i) {
        ProcessResult r = process_run({"xdotool", "search", "--name", "^" + caption + "$"}, "", 10);
        if (r.status == 0 && !r.out.empty()) return r.out.substr(0, r.out.find('\n'));
        SDL_Delay(100);
    }
    return "";
}

// Records every frame and presses its keys at their times (without waiting
// for xdotool: the press arrives among the window's events a little later);
// pushes one quit request after `quit_after` seconds.
class ScriptScene : public Scene {
public:
    ScriptScene(std::string window, std::vector<KeyPress> presses, double quit_after)
        : window(std::move(window)), presses(std::move(presses)), quit_after(quit_after) {}
    void init() override {}
    void render() override {
        Frame f;
        f.beat = static_cast<float>(music->beats());
        f.heard_seconds = audio_stream_seconds(music->stream);
        f.start_frame = music->stream->start_frame;
        f.paused = music->paused();
        f.held = music->holding;
        f.wall = platform_ticks_seconds();
        f.keys_sent = next;
        frames.push_back(f);
        if (f.held) return;
        if (first_wall < 0) first_wall = f.wall;
        const double t = f.wall - first_wall;
        while (next < presses.size() && t >= presses[next].at && (!presses[next].ready || presses[next].ready())) {
            if (presses[next].before) presses[next].before();
            running.push_back(process_start({"xdotool", "windowfocus", "--sync", window, "key", presses[next].key}, ""));
            ++next;
        }
        const bool done_early = done && next == presses.size() && done();
        if ((t >= quit_after || done_early) && !quit_pushed) {
            SDL_Event quit;
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
            quit_pushed = true;
        }
    }

    std::string window;
    std::vector<KeyPress> presses;
    double quit_after;
    std::function<bool()> done;  // when given: quit as soon as it holds after the last press
    size_t next = 0;
    double first_wall = -1.0;
    bool quit_pushed = false;
    std::vector<Frame> frames;
    std::vector<Process> running;  // the presses; killed if still running at the end
};

// Records the beat of each of its renders and whether the clock was held.
class FirstFrameScene : public Scene {
public:
    void init() override {}
    void render() override { renders.push_back({static_cast<float>(music->beats()), music->holding}); }
    struct Seen {
        float beat;
        bool held;
    };
    std::vector<Seen> renders;
};

// The frames drawn on the device's clock.
std::vector<Frame> played(const std::vector<Frame>& frames) {
    std::vector<Frame> out;
    for (const Frame& f : frames)
        if (!f.held) out.push_back(f);
    return out;
}

// Beats per second of wall time at the music's tempo.
double beat_rate(const Demo& demo) { return demo.music->bpm / 60.0; }

// The longest gap between two played frames: the "one frame" of the checks
// (at least a frame at 60 per second).
double longest_frame(const std::vector<Frame>& frames) {
    double longest = 1.0 / 60.0;
    for (size_t i = 1; i < frames.size(); ++i) longest = std::max(longest, frames[i].wall - frames[i - 1].wall);
    return longest;
}

// Indices of frames whose beat is not where the previous frame's beat and
// the time passed put it: the frames right after a seek.
std::vector<size_t> jumps(const std::vector<Frame>& frames, double rate) {
    std::vector<size_t> out;
    for (size_t i = 1; i < frames.size(); ++i) {
        const double expected = frames[i - 1].paused ? frames[i - 1].beat
                                                     : frames[i - 1].beat + (frames[i].wall - frames[i - 1].wall) * rate;
        if (std::fabs(frames[i].beat - expected) > 0.75) out.push_back(i);
    }
    return out;
}

TEST(TransportRun, SeekingKeysMoveSoundAndPictureAtOnceAndPrimeScenes) {
    ScriptScene* script = nullptr;
    FirstFrameScene* later = new FirstFrameScene();
    FirstFrameScene* far = new FirstFrameScene();
    std::vector<KeyPress> presses = {{0.6, "Right", {}}, {1.6, "Next", {}},  {2.6, "Prior", {}},
                                     {3.6, "Home", {}},  {4.6, "Left", {}}};
    // The window exists once the demo does; the script scene learns it then.
    script = new ScriptScene("", presses, 5.6);
    std::unique_ptr<Demo> demo = make_test_demo(320, 180, {{script, 0.0f, 5000.0f, "Script"},
                                           {later, 103.0f, 300.0f, "Later"},
                                           {far, 150.0f, 160.0f, "Far"}});
    ASSERT_NE(demo, nullptr);
    script->window = own_window();
    ASSERT_FALSE(script->window.empty());
    demo->start(100.0f);
    demo->run();

    const std::vector<Frame> frames = played(script->frames);
    ASSERT_GT(frames.size(), 10u);
    const double rate = beat_rate(*demo);
    const double frame_beats = longest_frame(frames) * rate;
    std::vector<size_t> seen = jumps(frames, rate);
    ASSERT_EQ(seen.size(), presses.size()) << "one jump per key";

    const std::vector<float> starts = {0.0f, 103.0f, 150.0f};
    const TransportAction actions[] = {TRANSPORT_BAR_FORWARD, TRANSPORT_NEXT_SCENE, TRANSPORT_PREVIOUS_SCENE,
                                       TRANSPORT_HOME, TRANSPORT_BAR_BACK};
    for (size_t k = 0; k < seen.size(); ++k) {
        SCOPED_TRACE(presses[k].key);
        const Frame& before = frames[seen[k] - 1];
        const Frame& after = frames[seen[k]];
        EXPECT_GE(after.keys_sent, k + 1);  // after its press, not before
        // The key was handled between the two frames, on the clock: the
        // target is that of a beat within a frame of `before` (which showed
        // the clock plus its expected time until on screen).
        float low = 0, high = 0;
        ASSERT_TRUE(transport_target_beat(actions[k], before.beat - static_cast<float>(frame_beats), starts,
                                          demo->music_end_beat(), &low));
        ASSERT_TRUE(transport_target_beat(actions[k], before.beat + static_cast<float>(frame_beats), starts,
                                          demo->music_end_beat(), &high));
        EXPECT_GE(after.beat, std::min(low, high) - 1e-3);
        EXPECT_LE(after.beat, std::max(low, high) + frame_beats);
        // The sound went there too: the device counts from the target.
        EXPECT_NEAR(after.start_frame / double(AUDIO_RATE), demo->music->seconds_at_beat(after.beat),
                    frame_beats / rate);
        EXPECT_NEAR(after.heard_seconds, demo->music->seconds_at_beat(after.beat), frame_beats / rate);
    }
    // Right from beat 100: 104 within one frame.
    const Frame& right_from = frames[seen[0] - 1];
    EXPECT_GE(right_from.beat, 100.0f);
    EXPECT_NEAR(frames[seen[0]].beat, 104.0f, (right_from.beat - 100.0f) + frame_beats);

    // The scene that became active with Right had its first frame at its own
    // start first, on the held clock, then the frame after the seek.
    ASSERT_GE(later->renders.size(), 2u);
    EXPECT_TRUE(later->renders[0].held);
    EXPECT_EQ(later->renders[0].beat, 103.0f);
    EXPECT_FALSE(later->renders[1].held);
    EXPECT_NEAR(later->renders[1].beat, frames[seen[0]].beat, 1e-3);
    // The one reached by Page Down starts exactly at the jump: no priming.
    ASSERT_GE(far->renders.size(), 1u);
    EXPECT_FALSE(far->renders[0].held);
    EXPECT_GE(far->renders[0].beat, 150.0f);
    EXPECT_LT(far->renders[0].beat, 150.0f + frame_beats);
    EXPECT_TRUE(demo->music->is_playing());
}

TEST(TransportRun, SpaceFreezesPictureAndSoundAndResumesInSync) {
    ScriptScene* script = new ScriptScene("", {{0.5, "space", {}}, {2.0, "space", {}}}, 4.5);
    std::unique_ptr<Demo> demo = make_test_demo(320, 180, {{script, 0.0f, 5000.0f, "Script"}});
    ASSERT_NE(demo, nullptr);
    script->window = own_window();
    ASSERT_FALSE(script->window.empty());
    demo->start(100.0f);
    demo->run();

    const std::vector<Frame> frames = played(script->frames);
    const double rate = beat_rate(*demo);
    const double frame_seconds = longest_frame(frames);
    size_t first_paused = 0, first_resumed = 0;
    for (size_t i = 1; i < frames.size(); ++i) {
        if (frames[i].paused && !frames[i - 1].paused && first_paused == 0) first_paused = i;
        if (!frames[i].paused && frames[i - 1].paused && first_resumed == 0) first_resumed = i;
    }
    ASSERT_GT(first_paused, 0u);
    ASSERT_GT(first_resumed, first_paused);
    EXPECT_GE(frames[first_paused].keys_sent, 1u);
    EXPECT_GE(frames[first_resumed].keys_sent, 2u);

    // Paused: picture and sound stand still, for the whole time.
    const Frame& frozen = frames[first_paused];
    EXPECT_GT(frames[first_resumed - 1].wall - frozen.wall, 0.8);
    for (size_t i = first_paused; i < first_resumed; ++i) {
        EXPECT_EQ(frames[i].beat, frozen.beat);
        EXPECT_EQ(frames[i].heard_seconds, frozen.heard_seconds);
    }
    // Frozen where the sound was, within one frame of the frame before
    // (drawn ahead of the clock by its expected time until on screen).
    EXPECT_GE(frozen.beat, frames[first_paused - 1].beat - frame_seconds * rate);
    EXPECT_LE(frozen.beat, frames[first_paused - 1].beat + frame_seconds * rate);

    // Resumed from there, and on in real time with the sound.
    const Frame& resumed = frames[first_resumed];
    const Frame& last = frames.back();
    EXPECT_GE(resumed.beat, frozen.beat);
    EXPECT_LE(resumed.beat, frozen.beat + frame_seconds * rate);
    EXPECT_NEAR(resumed.start_frame / double(AUDIO_RATE), frozen.heard_seconds, 1.0 / AUDIO_RATE);
    const double moved = last.heard_seconds - resumed.heard_seconds;
    const double passed = last.wall - resumed.wall;
    EXPECT_GT(passed, 0.8);  // the second press takes its time to arrive
    EXPECT_GT(moved, 0.5 * passed);
    EXPECT_LT(moved, passed + 2.0 * audio_device_buffer_frames() / AUDIO_RATE);
    EXPECT_FALSE(demo->music->paused());
    EXPECT_GT(audio_stream_frames_handed(demo->music->stream), 0);
}

TEST(TransportRun, LoopStaysWithinItsBeatsWithTheSound) {
    ScriptScene* script = new ScriptScene("", {}, 20.0);
    std::unique_ptr<Demo> demo = make_test_demo(320, 180, {{script, 0.0f, 5000.0f, "Script"}});
    ASSERT_NE(demo, nullptr);
    ASSERT_TRUE(parse_loop_range("20:28", &demo->loop));
    demo->start(20.0f);
    demo->run();

    const std::vector<Frame> frames = played(script->frames);
    ASSERT_GT(frames.size(), 20u);
    EXPECT_GE(frames.back().wall - frames.front().wall, 20.0);
    int wraps = 0;
    float highest = 0.0f;
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_GE(frames[i].beat, 20.0f) << i;
        EXPECT_LT(frames[i].beat, 28.02f) << i;
        highest = std::max(highest, frames[i].beat);
        if (i > 0 && frames[i].beat < frames[i - 1].beat) {
            ++wraps;
            // The sound started over at the loop's first beat.
            EXPECT_NEAR(frames[i].start_frame / double(AUDIO_RATE), demo->music->seconds_at_beat(20.0),
                        1.0 / AUDIO_RATE);
        }
    }
    // 20 s at the tempo cover the 8 beats several times over.
    EXPECT_GE(wraps, static_cast<int>(20.0 * beat_rate(*demo) / 8.0) - 1);
    EXPECT_GT(highest, 27.0f);
    EXPECT_TRUE(demo->music->is_playing());
}

// What a real-time frame showed against the sound (the stream's position
// on the device's clock).
struct Shown {
    float beat;          // the beat the frame showed
    double heard_drawn;  // the sound's beat while the frame was drawn
};

// Records the beat each render shows and the sound's beat at that moment.
class ShownScene : public Scene {
public:
    void init() override {}
    void render() override {
        shown.push_back({static_cast<float>(music->beats()), music->beats_at(audio_stream_seconds(music->stream))});
    }
    std::vector<Shown> shown;
};

// Frames drawn ahead of the clock by the time they take to reach the screen
// never show a beat past the sound's after a seek, a pause or a resume: the
// seek's target (or the paused beat) is shown as it is until the sound moves
// on from it and fresh frames have been measured; while paused the picture
// is the sound's beat exactly; between those, frames never go backwards. The
// keys are carried out as the event loop does, between frames.
TEST(TransportRun, FramesAfterASeekOrAResumeNeverShowABeatPastTheSound) {
    ShownScene* scene = new ShownScene();
    // A second scene start for Page Down.
    std::unique_ptr<Demo> demo =
        make_test_demo(320, 180, {{scene, 0.0f, 5000.0f, "Shown"}, {new FlashScene(), 120.0f, 5000.0f, "Flash"}});
    ASSERT_NE(demo, nullptr);
    demo->start(100.0f);
    const struct {
        TransportAction action;
        const char* name;
    } steps[] = {{TRANSPORT_NONE, "start"},           {TRANSPORT_BAR_FORWARD, "Right"},
                 {TRANSPORT_BAR_BACK, "Left"},        {TRANSPORT_BAR_BACK, "Left again"},
                 {TRANSPORT_PAUSE, "pause"},          {TRANSPORT_PAUSE, "resume"},
                 {TRANSPORT_NEXT_SCENE, "Page Down"}, {TRANSPORT_HOME, "Home"}};
    int ahead_of_drawing = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        demo->transport(step.action);
        const bool paused = demo->music->paused();
        const double target = demo->music->beats();  // the sound's beat, held until heard
        scene->shown.clear();
        std::vector<double> heard_after;  // the sound's beat right after each frame's swap
        const double until = platform_ticks_seconds() + 0.5;
        while (platform_ticks_seconds() < until) {
            demo->render_frame();
            heard_after.push_back(demo->music->beats());
        }
        const std::vector<Shown>& shown = scene->shown;
        ASSERT_GE(shown.size(), static_cast<size_t>(FRAME_LEAD_MIN_FRAMES) + 2);
        bool moved = false;  // the sound moved on from the target
        for (size_t i = 0; i < shown.size(); ++i) {
            SCOPED_TRACE("frame " + std::to_string(i));
            if (paused) {
                EXPECT_EQ(shown[i].beat, static_cast<float>(target));
                EXPECT_EQ(shown[i].beat, static_cast<float>(heard_after[i]));
                continue;
            }
            // Drawn while the sound is still at the target: the target itself.
            if (shown[i].heard_drawn <= target) {
                EXPECT_EQ(shown[i].beat, static_cast<float>(target));
            }
            moved = moved || shown[i].heard_drawn > target;
            // The first frames have nothing measured to go on: not past what
            // is heard when they are on screen.
            if (i < static_cast<size_t>(FRAME_LEAD_MIN_FRAMES)) {
                EXPECT_LE(shown[i].beat, heard_after[i] + 1e-4);
            }
            if (i > 0) {
                EXPECT_GE(shown[i].beat, shown[i - 1].beat);
            }
            if (shown[i].beat > shown[i].heard_drawn + 1e-4) ++ahead_of_drawing;
        }
        if (!paused) {
            EXPECT_TRUE(moved) << "the sound never moved on from the target";
        }
    }
    // Once measured, frames do show the sound's beat of their time on screen,
    // ahead of the beat heard while they were drawn.
    EXPECT_GT(ahead_of_drawing, 0);
}

// The centre pixel of the back buffer, red, green, blue.
struct Rgb {
    int r, g, b;
};

// Draws the whole picture through a program built from two files of its own
// (on first use, from the loose files) and notes the colour it gave.
class ShaderScene : public Scene {
public:
    ShaderScene(std::string vertex, std::string fragment) : vertex(std::move(vertex)), fragment(std::move(fragment)) {}
    void init() override {}
    void render() override {
        if (program == nullptr) program = new ShaderProgram(vertex.c_str(), fragment.c_str());
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
        program->use();
        if (tint_uniform) program->set_uniform_vec3(tint_uniform, 1.0f, 0.0f, 0.0f);
        glBegin(GL_QUADS);
        glVertex2f(-1, -1);
        glVertex2f(1, -1);
        glVertex2f(1, 1);
        glVertex2f(-1, 1);
        glEnd();
        glUseProgramObjectARB(0);
        unsigned char pixel[3] = {};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(160, 90, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, pixel);
        colours.push_back({pixel[0], pixel[1], pixel[2]});
    }
    std::string vertex, fragment;
    const char* tint_uniform = nullptr;  // set to (1, 0, 0) in every frame when named
    ShaderProgram* program = nullptr;  // lives with the process, like every program
    std::vector<Rgb> colours;
};

bool write_text(const std::string& path, const std::string& text) {
    FILE* fp = fopen(path.c_str(), "w");
    if (!fp) return false;
    bool ok = fputs(text.c_str(), fp) >= 0;
    return fclose(fp) == 0 && ok;
}

const char* const kVertex = "void main() { gl_Position = gl_Vertex; }\n";
std::string fragment_of(const char* colour) {
    return std::string("void main() { gl_FragColor = vec4(") + colour + ", 1.0); }\n";
}

TEST(TransportRun, F5RebuildsChangedProgramsAndKeepsOnesThatNoLongerCompile) {
    char folder[] = "/tmp/pluvos-reload-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string vertex = std::string(folder) + "/colour.vert";
    const std::string fragment = std::string(folder) + "/colour.frag";
    ASSERT_TRUE(write_text(vertex, kVertex));
    ASSERT_TRUE(write_text(fragment, fragment_of("1.0, 0.0, 0.0")));

    ShaderScene* shader = new ShaderScene(vertex, fragment);
    ScriptScene* script = new ScriptScene(
        "",
        // A reload rebuilds every program of the process (of every Demo made
        // in it): leave it time.
        {{0.5, "F5", [&] { write_text(fragment, fragment_of("0.0, 1.0, 0.0")); }},
         {4.0, "F5", [&] { write_text(fragment, "void main() { gl_FragColor = vec4(0.0, 0.0, 1.0; }\n"); }}},
        8.0);
    std::unique_ptr<Demo> demo = make_test_demo(320, 180, {{shader, 0.0f, 5000.0f, "Shader"}, {script, 0.0f, 5000.0f, "Script"}});
    ASSERT_NE(demo, nullptr);
    script->window = own_window();
    ASSERT_FALSE(script->window.empty());
    // A run from the loose files (the working folder is the demo's).
    const DataMode mode = data_mode;
    data_mode = DATA_LOOSE;
    testing::internal::CaptureStderr();
    demo->start(0.0f);
    demo->run();
    const std::string err = testing::internal::GetCapturedStderr();
    data_mode = mode;

    // Red, then green after the first F5, and still green after the second.
    ASSERT_GT(shader->colours.size(), 3u);
    const Rgb first = shader->colours.front();
    const Rgb last = shader->colours.back();
    EXPECT_GT(first.r, 200);
    EXPECT_LT(first.g, 50);
    EXPECT_LT(last.r, 50);
    EXPECT_GT(last.g, 200);
    EXPECT_LT(last.b, 50);
    bool green_seen_before_second = false;
    for (size_t i = 0; i < shader->colours.size() && i < script->frames.size(); ++i)
        if (script->frames[i].keys_sent == 1 && shader->colours[i].g > 200) green_seen_before_second = true;
    EXPECT_TRUE(green_seen_before_second);

    // The failure went to standard error with the driver's log, naming the
    // files, and to the overlay (switched on to show it); only that program
    // failed.
    EXPECT_NE(err.find("Fragment shader compile failed"), std::string::npos) << err;
    EXPECT_NE(err.find(fragment), std::string::npos) << err;
    // The registry's programs, built before this one, reloaded without fault.
    EXPECT_EQ(demo->reload_log.find(fragment + ": Fragment shader compile failed"), 0u) << demo->reload_log;
    EXPECT_NE(err.find("Shader reload: 1 of "), std::string::npos) << err;
    EXPECT_TRUE(demo->overlay_visible);
    remove(vertex.c_str());
    remove(fragment.c_str());
    rmdir(folder);
}

// How many times `part` occurs in `text`.
size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(TransportRun, F5KeepsTheLastGoodProgramThroughABrokenFileAndADroppedUniform) {
    char folder[] = "/tmp/pluvos-reload-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string vertex = std::string(folder) + "/tint.vert";
    const std::string fragment = std::string(folder) + "/tint.frag";
    ASSERT_TRUE(write_text(vertex, kVertex));
    // Red from the tint the scene sets.
    ASSERT_TRUE(write_text(fragment, "uniform vec3 tint;\nvoid main() { gl_FragColor = vec4(tint, 1.0); }\n"));

    ShaderScene* shader = new ShaderScene(vertex, fragment);
    shader->tint_uniform = "tint";
    // Each press waits for the effect of the one before (a reload of every
    // program of the process takes seconds on a slow or sanitized run); the
    // run ends once the fixed program has drawn a few frames.
    Demo* running = nullptr;
    const auto last_reload_says = [&](const std::string& what) {
        return running && running->reload_log.find(what) != std::string::npos;
    };
    ScriptScene* script = new ScriptScene(
        "",
        {// Does not compile.
         {0.5, "F5", [&] { write_text(fragment, "uniform vec3 tint;\nvoid main() { gl_FragColor = vec4(tint; }\n"); }},
         // Compiles, but blue and without the uniform the scene sets.
         {2.0, "F5", [&] { write_text(fragment, fragment_of("0.0, 0.0, 1.0")); },
          [&] { return last_reload_says(fragment + ": Fragment shader compile failed"); }},
         // Fixed: green from the same tint.
         {3.5, "F5",
          [&] { write_text(fragment, "uniform vec3 tint;\nvoid main() { gl_FragColor = vec4(tint.g, tint.r, tint.b, 1.0); }\n"); },
          [&] { return last_reload_says(": no uniform tint"); }}},
        120.0);
    script->done = [&] {
        const size_t n = shader->colours.size();
        if (n < 5) return false;
        for (size_t i = n - 5; i < n; ++i)
            if (shader->colours[i].g < 200) return false;
        return true;
    };
    std::unique_ptr<Demo> demo = make_test_demo(320, 180, {{shader, 0.0f, 5000.0f, "Shader"}, {script, 0.0f, 5000.0f, "Script"}});
    ASSERT_NE(demo, nullptr);
    running = demo.get();
    script->window = own_window();
    ASSERT_FALSE(script->window.empty());
    const DataMode mode = data_mode;
    data_mode = DATA_LOOSE;
    testing::internal::CaptureStderr();
    demo->start(0.0f);
    demo->run();
    const std::string err = testing::internal::GetCapturedStderr();
    data_mode = mode;

    // The run went on to its own end: frames after every press.
    ASSERT_EQ(shader->colours.size(), script->frames.size());
    ASSERT_FALSE(script->frames.empty());
    EXPECT_EQ(script->frames.back().keys_sent, 3u);
    size_t after_last = 0;
    for (const Frame& f : script->frames) after_last += f.keys_sent == 3;
    EXPECT_GE(after_last, 5u);
    // Red up to the fixed file, green at the end; never the refused blue
    // build, never a black frame.
    for (size_t i = 0; i < shader->colours.size(); ++i) {
        const Rgb c = shader->colours[i];
        SCOPED_TRACE("frame " + std::to_string(i));
        const bool red = c.r > 200 && c.g < 50 && c.b < 50;
        const bool green = c.r < 50 && c.g > 200 && c.b < 50;
        if (script->frames[i].keys_sent < 3) EXPECT_TRUE(red) << c.r << " " << c.g << " " << c.b;
        else EXPECT_TRUE(red || green) << c.r << " " << c.g << " " << c.b;
    }
    const Rgb last = shader->colours.back();
    EXPECT_LT(last.r, 50);
    EXPECT_GT(last.g, 200);

    // One message at most for each F5 (programs that other tests of this
    // process left behind may fail too), and in them one line for each
    // refused build, naming the file and what is wrong; the fixed file is
    // not among the last reload's failures.
    EXPECT_GE(count_of(err, "Shader reload: "), 2u) << err;
    EXPECT_LE(count_of(err, "Shader reload: "), 3u) << err;
    EXPECT_EQ(count_of(err, fragment + ": Fragment shader compile failed"), 1u) << err;
    EXPECT_EQ(count_of(err, vertex + " + " + fragment + ": no uniform tint, which the program's caller sets"), 1u)
        << err;
    EXPECT_EQ(demo->reload_log.find(fragment), std::string::npos) << demo->reload_log;
    remove(vertex.c_str());
    remove(fragment.c_str());
    rmdir(folder);
}

// The share of pixels brighter than 100 in the upper-left quarter of an RGB
// picture (top row first).
double bright_share(const std::vector<unsigned char>& rgb, int width, int height) {
    int bright = 0, all = 0;
    for (int y = 0; y < height / 2; ++y)
        for (int x = 0; x < width / 2; ++x, ++all) {
            const unsigned char* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            if (std::max({p[0], p[1], p[2]}) > 100) ++bright;
        }
    return all ? static_cast<double>(bright) / all : 0.0;
}

TEST(TransportRun, OverlayIsInTheRealTimeFrameOnlyNeverInShotsOrCaptures) {
    const int width = 640, height = 360;
    std::unique_ptr<Demo> demo = make_test_demo(width, height, {});
    ASSERT_NE(demo, nullptr);
    demo->overlay_visible = true;

    // The real-time frame with the overlay on: text over the black picture.
    demo->draw_frame();
    demo->draw_overlay();
    std::vector<unsigned char> rgb;
    read_window_rgb(width, height, &rgb);
    EXPECT_GT(bright_share(rgb, width, height), 0.002);
    SDL_GL_SwapBuffers();

    char folder[] = "/tmp/pluvos-overlay-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string shot = std::string(folder) + "/shot.png";
    render_shots(demo.get(), {{0.0f, shot}});
    RgbaImage picture = read_png(shot);
    ASSERT_EQ(picture.width, width);
    int lit = 0;
    for (size_t i = 0; i < picture.rgba.size(); i += 4) lit += picture.rgba[i] | picture.rgba[i + 1] | picture.rgba[i + 2];
    EXPECT_EQ(lit, 0) << "the shot shows the overlay";

    CaptureWriter writer;
    capture_writer_open(&writer, std::string(folder) + "/cap.mp4", false, 30, width, height, {});
    capture_frame(demo.get(), 0.0, &writer);
    capture_writer_close(&writer);
    RgbaImage frame = read_png(std::string(folder) + "/cap_000000.png");
    ASSERT_EQ(frame.width, width);
    ASSERT_EQ(frame.height, height);
    rgb.clear();
    for (size_t i = 0; i < frame.rgba.size(); i += 4) rgb.insert(rgb.end(), &frame.rgba[i], &frame.rgba[i] + 3);
    EXPECT_EQ(bright_share(rgb, width, height), 0.0) << "the capture shows the overlay";
    remove(shot.c_str());
    remove((std::string(folder) + "/cap_000000.png").c_str());
    remove((std::string(folder) + "/cap.wav").c_str());
    rmdir(folder);
}

}  // namespace
