// The opening scene: set-up, frame and resize.
#include "scenes/pluvo_intro/pluvo_intro.h"

#include <GL/glew.h>

#include <cstdlib>

#include "scenes/pluvo_intro/pluvo_intro_motion.h"
#include "scenes/scene/model_setup.h"
#include "util/music/music.h"
#include "util/util/frame_random.h"

void PluvoIntro::init() {
    load_model("data/pluvos/intro.dae");
    measure_model(nullptr);

    // The centre is that of the four main parts (stage, robots, screen),
    // not of the whole box.
    const char* parts[4] = {"object01", "object02", "object03", "object04"};
    Vector4 mid[4];
    for (int k = 0; k < 4; ++k) mid[k] = model.get_center(parts[k]);
    center = intro_center(mid);

    // The blocks float through the space of the stage and the first robot.
    Vector4 area_from, area_to;
    model.get_bounds_of_list({"object01", "object02"}, area_from, area_to);
    sparse_blocks.reset(new Effects::ZeldaBlocks());
    sparse_blocks->init(50, extent * 0.005f, area_from, area_to);
    dense_blocks.reset(new Effects::ZeldaBlocks());
    dense_blocks->init(1500, extent * 0.005f, area_from, area_to);

    add_scene_light(extent * 0.3f);
    finish_model_setup(2.0f, 1.0f);

    const char* panels[4] = {"robot_img-lib", "robot_img-lib", "robot_img-lib", "pluvo_img-lib"};
    const char* flashes[4] = {"_17___default", "_17___default", "_17___default", "_11___default"};
    for (int k = 0; k < 4; ++k) {
        flip_objects[k] = model.find_geom_object(panels[k]);
        flash_materials[k] = model.get_material(flashes[k]);
    }
}

void PluvoIntro::render() {
    const float seconds = static_cast<float>(music->seconds());
    const float beat = static_cast<float>(music->beats());

    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_SCISSOR_TEST);
    glClearColor(0.05f, 0.05f, 0.05f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_ACCUM_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    update_camera_selection(model, camera_index);

    // The panel of this beat's block flips, shows and flashes.
    for (GeomObject* panel : flip_objects) panel->visible = false;
    const IntroPanel panel = intro_panel(beat);
    if (panel.block >= 0) {
        GeomObject* object = flip_objects[panel.block];
        mat_identity(object->transform);
        if (panel.degrees != 0.0f) mat_rotate(object->transform, panel.degrees, 1, 0, 0);
        object->visible = true;
        flash_materials[panel.block]->color_add = panel.flash;
    }

    if (has_default_light && animate) {
        Light& light = *model.lights.back();
        const Vector4 p = intro_light_position(center, extent, seconds);
        light.set_position(p.x, p.y, p.z);
        light.fit_shadow_to_box(bbox_min, bbox_max);
    }

    // The last beat: the camera shakes about the view it had when the beat
    // began while the dense blocks sweep through.
    if (intro_shaking(beat)) {
        Camera& camera = *model.cameras[camera_index];
        if (!shake_start.captured) {
            shake_start.captured = true;
            shake_start.saved_view = camera.view_matrix;
        }
        // Two numbers 0..32767 drawn from the beat itself, so a frame shakes
        // the same way however the run reached it.
        uint64_t shake_seed = frame_random_seed(beat, 0);
        const int r1 = frame_random_next(&shake_seed);
        const int r2 = frame_random_next(&shake_seed);
        camera.view_matrix = intro_shaken_view(shake_start.saved_view, intro_shake_offset(r1, r2));
        camera.setup_projection(viewport_width, viewport_height, aspect_ratio);
        dense_blocks->render(intro_dense_blocks_time(beat));
    }

    if (animate) model.animate(seconds);
    model.draw(cast_shadows);

    model.cameras[camera_index]->setup_projection(viewport_width, viewport_height, aspect_ratio);
    sparse_blocks->render(intro_sparse_blocks_time(static_cast<float>(music->beats())));

    const float now = static_cast<float>(music->beats());
    fade_in->render(now);
    fade_out->render(now);
}
