// The demo driver's mechanics: resize, start, the main loop and the frame.
#include "demo/demo.h"

#include <GL/glew.h>
#include <SDL/SDL.h>

#include <cstdlib>

#include "demo/timeline.h"
#include "platform/clock.h"
#include "scenes/scene/scene.h"
#include "util/ascii/asciiengine.h"
#include "util/data/loading_screen.h"
#include "util/fbo/fbo.h"
#include "util/music/music.h"

Demo::Demo(float aspect) : aspect_ratio(aspect) {
    create_shared_resources();
    add_production_scenes();
}

Demo::Demo(float aspect, const std::vector<TimelineEntry>& timeline) : aspect_ratio(aspect) {
    create_shared_resources();
    for (const TimelineEntry& entry : timeline) {
        add_scene(entry.scene, entry.name, entry.start_beat, entry.end_beat);
    }
}

Demo::~Demo() {
    for (Scene* scene : scenes) {
        scene->release();
        delete scene;
    }
    scenes.clear();
}

void Demo::add_scene(Scene* scene, const char* name, float start_beat, float end_beat) {
    scenes.push_back(scene);
    scene_names.push_back(name);
    scene_started.push_back(false);
    scene->start_beat = start_beat;
    scene->end_beat = end_beat;
    scene->music = music;
    scene->shaders = shaders;
    scene->render_target = render_target;
    scene->ascii_engine = ascii_engine;
    scene->aspect_ratio = aspect_ratio;
    scene->init();
}

void Demo::resize(int w, int h) {
    width = w;
    height = h;
    render_target->resize(w, h);
    ascii_engine->set_viewport(w, h, aspect_ratio);
}

void Demo::start(float from_beat, int audio_offset_ms) {
    srand(platform_ticks_ms());
    if (from_beat != 0.0f) {
        // Scenes already running at that beat first see their own start.
        music->use_virtual_clock();
        prime_first_frames(from_beat);
        music->use_device_clock();
        music->seek(music->seconds_at_beat(from_beat));
    }
    music->picture_offset_seconds = audio_offset_ms / 1000.0;
    loading_screen_fade_out();
    music->set_volume(1.0f);
    music->play();
    while (music->beats() < 0.0f) {
    }
}

void Demo::run() {
    bool quit = false;
    while (!quit) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            switch (event.type) {
                case SDL_KEYDOWN:
                    if (event.key.keysym.sym == SDLK_ESCAPE) quit = true;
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
        render_frame();
    }
}

void Demo::draw_frame() {
    signal_music_end(music->is_playing());
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT |
            GL_ACCUM_BUFFER_BIT);
    float beat = static_cast<float>(music->beats());
    render_timeline(scenes, beat, width, height);
    for (size_t i = 0; i < scenes.size(); ++i) {
        if (scene_is_active(*scenes[i], beat)) scene_started[i] = true;
    }
}

void Demo::prime_first_frames(float beat) {
    for (size_t i = 0; i < scenes.size(); ++i) {
        Scene* scene = scenes[i];
        if (scene_started[i] || !scene_is_active(*scene, beat) || scene->start_beat == beat) {
            continue;
        }
        music->set_virtual_seconds(music->seconds_at_beat(scene->start_beat));
        render_timeline({scene}, scene->start_beat, width, height);
        scene_started[i] = true;
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
}

void Demo::render_frame() {
    draw_frame();
    SDL_GL_SwapBuffers();
}
