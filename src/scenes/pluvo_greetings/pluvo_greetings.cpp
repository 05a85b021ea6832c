// The greetings scene.
#include "scenes/pluvo_greetings/pluvo_greetings.h"

#include <GL/glew.h>

#include "scenes/pluvo_greetings/pluvo_greetings_motion.h"
#include "scenes/scene/model_setup.h"
#include "util/music/music.h"

void PluvoGreetings::init() {
    // The scene looks through the file's camera; without one there is
    // nothing to set up or to look through.
    load_model("data/pluvos/greetings.dae", true);
    Camera& file_camera = *model.cameras.back();
    file_camera.znear = 10;
    file_camera.zfar = 10000;

    measure_model(nullptr);
    has_default_light = add_greetings_light(model);
    finish_model_setup(GREETINGS_FADE_IN_BEATS, GREETINGS_FADE_OUT_BEATS);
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
