// The credits scene.
#include "scenes/pluvo_credits/pluvo_credits.h"

#include <GL/glew.h>

#include "scenes/pluvo_credits/pluvo_credits_motion.h"
#include "scenes/scene/model_setup.h"
#include "util/music/music.h"

namespace {

const char* const kPanelObjects[CREDIT_PANELS] = {"code_img-lib", "music_img-lib", "art_img-lib"};
const char* const kPanelNodes[CREDIT_PANELS] = {"code_img", "music_img", "art_img"};

}  // namespace

void PluvoCredits::init() {
    load_model("data/pluvos/outro.dae");
    measure_model(nullptr);
    has_default_light = add_credits_light(model, extent);
    finish_model_setup(CREDITS_FADE_IN_BEATS, CREDITS_FADE_OUT_BEATS);

    // The blocks rise through the common box of the stage and the robots.
    Vector4 area_from, area_to;
    model.get_bounds_of_list({"object01", "object02"}, area_from, area_to);
    sparse_blocks.reset(new Effects::ZeldaBlocks());
    sparse_blocks->init(50, extent * 0.005f, area_from, area_to);

    for (int k = 0; k < CREDIT_PANELS; k++) credit_panels[k] = model.find_geom_object(kPanelObjects[k]);
}

void PluvoCredits::render() {
    const float beat = static_cast<float>(music->beats());
    const double seconds = music->seconds();
    first_frame.capture(beat, static_cast<float>(seconds));

    // Only the letterboxed picture turns dark grey; the bars stay black.
    glEnable(GL_SCISSOR_TEST);
    glClearColor(0.05f, 0.05f, 0.05f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_ACCUM_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    update_camera_selection(model, camera_index);

    if (has_default_light && animate) {
        const Vector4 p = circling_light_position(center, extent, seconds, first_frame.seconds);
        model.lights.back()->set_position(p.x, p.y, p.z);
    }

    // One panel at a time flips in, faces the camera, and flips out.
    const CreditPanel shown = credit_panel_at(beat, first_frame.beat);
    if (shown.index >= 0) {
        Matrix4& turn = credit_panels[shown.index]->transform;
        mat_identity(turn);
        if (shown.degrees != 0.0f) mat_rotate(turn, shown.degrees, 1, 0, 0);
    }
    for (const char* node : kPanelNodes) model.set_node_visible(node, false);
    if (shown.index >= 0) model.set_node_visible(kPanelNodes[shown.index], true);

    if (animate) model.animate(static_cast<float>(seconds - first_frame.seconds));
    model.draw(cast_shadows);

    // The blocks are drawn through the same camera.
    model.cameras[camera_index]->setup_projection(viewport_width, viewport_height, aspect_ratio);
    sparse_blocks->render(credits_blocks_time(beat));

    fade_in->render(beat);
    fade_out->render(beat);
}
