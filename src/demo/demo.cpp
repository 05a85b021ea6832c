// The demo driver's mechanics: resize, start, the main loop and the frame.
#include "demo/demo.h"

#include <GL/glew.h>
#include <SDL/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "demo/timeline.h"
#include "platform/clock.h"
#include "scenes/scene/scene.h"
#include "util/ascii/asciiengine.h"
#include "util/data/datafile.h"
#include "util/data/loading_screen.h"
#include "util/fbo/fbo.h"
#include "util/fbo/picture_target.h"
#include "util/music/music.h"
#include "util/shaderprogram/shaderprogram.h"
#include "util/util/startup_times.h"

Demo::Demo(float aspect) : aspect_ratio(aspect) {
    create_shared_resources();
    add_production_scenes();
    finish_loading();
}

Demo::Demo(float aspect, const std::vector<TimelineEntry>& timeline) : aspect_ratio(aspect) {
    create_shared_resources();
    for (const TimelineEntry& entry : timeline) {
        add_scene(entry.scene, entry.name, entry.start_beat, entry.end_beat);
    }
    finish_loading();
}

void Demo::finish_loading() {
    for (Scene* scene : scenes) scene->finish_loading();
    startup_mark("scenes");
    music->wait_decoded();
    startup_mark("music");
}

Demo::~Demo() {
    frame_times_close(&frame_times);
    platform_watch_close(file_watch);
    for (Scene* scene : scenes) {
        scene->release();
        delete scene;
    }
    scenes.clear();
}

void Demo::add_scene(Scene* scene, const char* name, float start_beat, float end_beat, Scene* (*make)()) {
    scenes.push_back(scene);
    scene_names.push_back(name);
    scene_started.push_back(false);
    scene_makers.push_back(make);
    scene_files.emplace_back();
    scene->start_beat = start_beat;
    scene->end_beat = end_beat;
    scene->music = music;
    scene->shaders = shaders;
    scene->render_target = render_target;
    scene->ascii_engine = ascii_engine;
    scene->aspect_ratio = aspect_ratio;
    // The files the set-up reads: a reload sets the scene up again when one
    // of them changes.
    std::vector<std::string>* outer = set_data_read_log(&scene_files.back());
    scene->init();
    set_data_read_log(outer);
}

void Demo::resize(int w, int h) {
    width = w;
    height = h;
    render_target->resize(w, h);
    picture_target_resize(w, h);
    ascii_engine->set_viewport(w, h, aspect_ratio);
}

void Demo::start(float from_beat, int audio_offset_ms) {
    srand(platform_ticks_ms());
    // What is left of the warm-up is drawn between the fade's frames: the
    // fade's half second then pays for most of it instead of adding to the
    // wait for the first frame.
    loading_screen_fade_out([this] {
        const bool more = warm_up_step();
        picture_target_bind_window();  // where the fade draws
        return more;
    });
    while (warm_up_step()) {
    }
    finish_warm_up();
    if (from_beat != 0.0f) {
        // Scenes already running at that beat first see their own start.
        prime_first_frames(from_beat);
        music->seek(music->seconds_at_beat(from_beat));
    }
    music->picture_offset_seconds = audio_offset_ms / 1000.0;
    if (data_mode == DATA_LOOSE && watch) start_watching();
    music->set_volume(1.0f);
    music->play();
    frame_lead_restart(&frame_lead);
    while (music->beats() < 0.0f) {
    }
}

namespace {

// How far before a scene's start the warm-up draws the show's frame before
// it: about a frame at 30 fps and the production's tempo.
const float WARM_UP_LEAD_BEATS = 0.05f;

TransportAction action_of_key(SDLKey key) {
    switch (key) {
        case SDLK_SPACE: return TRANSPORT_PAUSE;
        case SDLK_LEFT: return TRANSPORT_BAR_BACK;
        case SDLK_RIGHT: return TRANSPORT_BAR_FORWARD;
        case SDLK_PAGEUP: return TRANSPORT_PREVIOUS_SCENE;
        case SDLK_PAGEDOWN: return TRANSPORT_NEXT_SCENE;
        case SDLK_HOME: return TRANSPORT_HOME;
        case SDLK_F1: return TRANSPORT_OVERLAY;
        case SDLK_F5: return TRANSPORT_RELOAD;
        default: return TRANSPORT_NONE;
    }
}

}  // namespace

void Demo::run() {
    // A loop that reaches past the end of the music wraps there.
    LoopRange active_loop = loop;
    active_loop.to_beat = std::min(loop.to_beat, music_end_beat());
    bool quit = false;
    frame_times.last_swap_seconds = platform_ticks_seconds();
    while (!quit) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            switch (event.type) {
                case SDL_KEYDOWN:
                    if (event.key.keysym.sym == SDLK_ESCAPE) quit = true;
                    else transport(action_of_key(event.key.keysym.sym));
                    break;
                case SDL_QUIT:
                    quit = true;
                    break;
                case SDL_VIDEORESIZE:
                    resize(event.resize.w, event.resize.h);
                    break;
                default:
                    break;
            }
        }
        float wrap_to = 0.0f;
        if (loop_wrap(active_loop, static_cast<float>(music->beats()), &wrap_to)) seek_to_beat(wrap_to);
        poll_watch();
        render_frame();
    }
}

float Demo::music_end_beat() const {
    return static_cast<float>(music->beats_at(static_cast<double>(music->stream->pcm.frames) / AUDIO_RATE));
}

void Demo::seek_to_beat(float beat) {
    prime_first_frames(beat);
    music->seek(music->seconds_at_beat(beat) - music->picture_offset_seconds);
    frame_lead_restart(&frame_lead);
}

void Demo::transport(TransportAction action) {
    const float beat = static_cast<float>(music->beats());
    switch (action) {
        case TRANSPORT_NONE:
            return;
        case TRANSPORT_PAUSE:
            music->set_paused(!music->paused());
            frame_lead_restart(&frame_lead);
            printf("%s at beat %.2f\n", music->paused() ? "paused" : "resumed", music->beats());
            break;
        case TRANSPORT_OVERLAY:
            overlay_visible = !overlay_visible;
            return;
        case TRANSPORT_RELOAD:
            if (data_mode != DATA_LOOSE) {
                fprintf(stderr, "F5: loose files are reloaded in --loose runs only\n");
                return;
            }
            reload_changed_files();
            break;
        default: {
            std::vector<float> starts;
            for (Scene* scene : scenes) starts.push_back(scene->start_beat);
            float target = 0.0f;
            if (!transport_target_beat(action, beat, starts, music_end_beat(), &target)) return;
            seek_to_beat(target);
            printf("seek to beat %.2f%s\n", target, music->paused() ? " (paused)" : "");
            break;
        }
    }
    fflush(stdout);
}

void Demo::draw_frame() {
    signal_music_end(music->is_playing());
    picture_target_bind();
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT |
            GL_ACCUM_BUFFER_BIT);
    float beat = static_cast<float>(music->beats());
    render_timeline(scenes, beat, width, height);
    picture_target_resolve();
    drawn_beat = beat;
    drawn_names.clear();
    for (size_t i = 0; i < scenes.size(); ++i) {
        if (!scene_is_active(*scenes[i], beat)) continue;
        scene_started[i] = true;
        drawn_names.push_back(scene_names[i]);
    }
}

void Demo::prime_first_frames(float beat) {
    picture_target_bind();
    for (size_t i = 0; i < scenes.size(); ++i) {
        Scene* scene = scenes[i];
        if (scene_started[i] || !scene_is_active(*scene, beat) || scene->start_beat == beat) {
            continue;
        }
        music->hold(music->seconds_at_beat(scene->start_beat));
        render_timeline({scene}, scene->start_beat, width, height);
        music->release_hold();
        scene_started[i] = true;
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
}

void Demo::plan_warm_up(float from_beat) {
    warm_up_plan.clear();
    warm_up_next = 0;
    // Every scene that has not drawn yet, alone at its start beat.
    for (size_t i = 0; i < scenes.size(); ++i) {
        if (!scene_started[i]) warm_up_plan.push_back({static_cast<int>(i), scenes[i]->start_beat});
    }
    // The driver keys its program variants on GL state too, and a scene's
    // first frame in the show follows the frame of the scenes before it,
    // whose state its own first frame alone did not see. Draw each start
    // once more the way the show reaches it: the frame just before, then
    // the one just after, with every scene that is on at those beats.
    bool from_is_a_start = from_beat == 0.0f;
    for (const Scene* scene : scenes) {
        const float start = scene->start_beat;
        if (start == from_beat) from_is_a_start = true;
        if (start <= 0.0f) continue;
        warm_up_plan.push_back({-1, start - WARM_UP_LEAD_BEATS});
        warm_up_plan.push_back({-1, start + WARM_UP_LEAD_BEATS});
    }
    // A run that starts inside a scene shows what is on there first, which
    // the scene's start need not have shown.
    if (!from_is_a_start) warm_up_plan.push_back({-1, from_beat});
}

bool Demo::warm_up_step() {
    if (warm_up_next >= warm_up_plan.size()) return false;
    const WarmUpStep step = warm_up_plan[warm_up_next++];
    // Into the picture the show draws into: the driver's variants depend on
    // the target's samples too.
    picture_target_bind();
    music->hold(music->seconds_at_beat(step.beat));
    if (step.scene >= 0) {
        render_timeline({scenes[static_cast<size_t>(step.scene)]}, step.beat, width, height);
        scene_started[static_cast<size_t>(step.scene)] = true;
    } else {
        render_timeline(scenes, step.beat, width, height);
    }
    music->release_hold();
    return warm_up_next < warm_up_plan.size();
}

void Demo::finish_warm_up() {
    if (warm_up_plan.empty()) return;
    warm_up_plan.clear();
    warm_up_next = 0;
    picture_target_bind();
    glFinish();
    glDisable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    picture_target_bind_window();
    startup_mark("warm-up");
}

void Demo::warm_up() {
    if (warm_up_plan.empty()) plan_warm_up(0.0f);
    while (warm_up_step()) {
    }
    finish_warm_up();
}

void Demo::render_frame() {
    // The frame shows the moment it is expected on screen: the clock now
    // plus what the last frames took from here to the end of their swap.
    // No frame shows a beat past a loop's end, where the sound starts over.
    const double began = platform_ticks_seconds();
    const double clock_wall = platform_wall_seconds();
    const double clock_seconds = music->seconds();
    const double limit = loop.on ? music->seconds_at_beat(std::min(loop.to_beat, music_end_beat())) : -1.0;
    music->show_frame(frame_lead_shown_seconds(&frame_lead, clock_seconds, music->paused(), limit));
    draw_frame();
    frame_clock_tick(&frame_clock, platform_ticks_seconds());
    if (overlay_visible) draw_overlay();
    SDL_GL_SwapBuffers();
    music->end_frame();
    const double swapped = platform_ticks_seconds();
    frame_lead_measured(&frame_lead, swapped - began);
    startup_mark("first-frame");
    if (frame_times.file) {
        frame_times_write(&frame_times, drawn_beat, swapped, platform_wall_seconds(), drawn_names);
    }
    if (frame_times.clock_file) {
        frame_times_write_clock(&frame_times, music->beats_at(clock_seconds), clock_wall);
    }
}
