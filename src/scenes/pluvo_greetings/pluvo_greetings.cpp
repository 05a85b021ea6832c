// The greetings scene.
#include "scenes/pluvo_greetings/pluvo_greetings.h"

#include <GL/glew.h>

#include "scenes/pluvo_greetings/pluvo_greetings_motion.h"
#include "scenes/scene/model_setup.h"
#include "util/music/music.h"
#include "util/util/fatal.h"

void PluvoGreetings::init() {
    lighting = true;
    blend = true;
    cast_shadows = true;
    animate = true;
    has_default_light = false;

    model.load("data/pluvos/greetings.dae");
    // The scene looks through the file's camera; without one there is
    // nothing to set up or to look through.
    if (model.cameras.empty()) FATAL("No camera in %s!", model.file_name.c_str());
    Camera& file_camera = *model.cameras.back();
    file_camera.znear = 10;
    file_camera.zfar = 10000;
    camera_count = static_cast<int>(model.cameras.size());
    camera_index = 0;
    hand_model_programs(model, *shaders);
    loop_model_animation(model);

    model.get_bounds(nullptr, bbox_min, bbox_max);
    extent = model.get_size(nullptr);
    center = model.get_center(nullptr);

    append_overview_cameras(model, center, extent);
    has_default_light = add_greetings_light(model);
    set_model_shadows(model, cast_shadows);

    fade_in = make_fade_in(start_beat, GREETINGS_FADE_IN_BEATS);
    fade_out = make_fade_out(end_beat, GREETINGS_FADE_OUT_BEATS);
}

void PluvoGreetings::render() {
    const double seconds = music->seconds();
    first_frame.capture(static_cast<float>(music->beats()), static_cast<float>(seconds));

    // Only the letterboxed picture turns dark grey; the bars stay black.
    glEnable(GL_SCISSOR_TEST);
    glClearColor(0.05f, 0.05f, 0.05f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_ACCUM_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    update_camera_selection(model, camera_index);
    if (animate) model.animate(greetings_animation_time(seconds, first_frame.seconds));
    follow_viewer(model, camera_index, bbox_min, bbox_max);
    model.draw(cast_shadows);

    const float beat = static_cast<float>(music->beats());
    fade_in->render(beat);
    fade_out->render(beat);
}

void PluvoGreetings::resize(int width, int height) {
    Scene::resize(width, height);
    model.set_viewport(width, height, aspect_ratio);
}
