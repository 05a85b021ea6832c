// The cast presentation: set-up, frame and resize.
#include "scenes/pluvo_present/pluvo_present.h"

#include <GL/glew.h>

#include "scenes/pluvo_present/pluvo_present_motion.h"
#include "scenes/scene/model_setup.h"
#include "scenes/scene/shader_registry.h"
#include "util/music/music.h"
#include "util/shaderprogram/shaderprogram.h"
#include "util/util/fatal.h"

namespace {

// The cast in turn order: model file, portrait, the object the height wipe
// acts on.
struct CastMember {
    const char* model;
    const char* portrait;
    const char* wipe_object;
};
const CastMember CAST[5] = {
    {"data/pluvos/pluvo_walk.dae", "data/pluvos/bots1.png", "pluvo-lib"},
    {"data/pluvos/bot_green_run.dae", "data/pluvos/bots2.png", "bot_green-lib"},
    {"data/pluvos/highbot_walk.dae", "data/pluvos/bots3.png", "highbot-lib"},
    {"data/pluvos/smallbot_walk.dae", "data/pluvos/bots4.png", "smallbot01-lib"},
    {"data/pluvos/businessparty.dae", "data/pluvos/bots5.png", "loft03-lib"},
};
const int BUILDING = 4;

}  // namespace

void PluvoPresent::init() {
    lighting = true;
    blend = true;
    cast_shadows = true;
    animate = true;
    has_default_light = false;

    for (int i = 0; i < 5; ++i) {
        if (!portraits[i].load(CAST[i].portrait, false, GL_LINEAR, false, GL_LINEAR)) {
            FATAL("Failed to load texture!");
        }
    }

    for (int i = 0; i < 5; ++i) {
        Objects3D& model = models[i];
        model.load(CAST[i].model);
        if (i == 2) {
            model.move_master_node(-10);
            model.rotate_master_node();
        } else if (i == 3) {
            model.move_master_node(-100);
        } else if (i == BUILDING) {
            // Only the first lamp of the party lights the building.
            for (int k = 0; k < 3 && !model.lights.empty(); ++k) model.lights.pop_back();
            model.set_subtree_visible(false, nullptr);
            model.set_node_visible("loft03", true);
        }
    }

    // The wipe cuts each object by the height of its triangles.
    for (int i = 0; i < 5; ++i) {
        GeomObject* object = models[i].find_geom_object(CAST[i].wipe_object);
        if (!object->z_clip) {
            object->vertex_data_dirty = true;
            object->index_data_dirty = true;
        }
        object->z_sort();
        object->z_clip = true;
        wipe_objects[i] = object;
    }

    camera_index = 0;
    for (int i = 0; i < 5; ++i) {
        Objects3D& model = models[i];
        hand_model_programs(model, *shaders);
        loop_model_animation(model);
        const char* bounds_node = i == BUILDING ? "loft03" : nullptr;
        model.get_bounds(bounds_node, bbox_min[i], bbox_max[i]);
        centers[i] = model.get_center(bounds_node);
        extents[i] = model.get_size(bounds_node);
        append_overview_cameras(model, centers[i], extents[i]);
        if (add_shadowed_default_light(model, extents[i], extents[i])) has_default_light = true;
        model.cur_cam = model.cameras.empty() ? -1 : 0;
        set_model_shadows(model, cast_shadows);
    }

    models[1].cameras[0]->yfov = 51;
    models[3].cameras[0]->yfov = 47;
    models[BUILDING].cur_cam = models[BUILDING].cameras.size() > 1 ? 1 : -1;

    fade_in.reset(new Effects::Fader(68, 70, 0, 0, 0, 1, 0, 0, 0, 0));
    fade_out.reset(new Effects::Fader(106, 107.5f, 0, 0, 0, 0, 0, 0, 0, 1));

    // Each wipe's height range covers the model's whole walk, so where the
    // wipe cuts depends on the frame's time alone. Skinning every pose takes
    // a while and needs no OpenGL: it runs beside the scenes loaded after
    // this one, and nothing touches the models until it is waited for.
    wipe_ranges.reset(new WorkBeside([this] {
        for (int i = 0; i < 5; ++i) models[i].fix_z_range_over_animation(*wipe_objects[i]);
    }));
}

void PluvoPresent::finish_loading() {
    if (wipe_ranges) wipe_ranges->wait();
}

void PluvoPresent::render() {
    finish_loading();
    first_frame.capture(static_cast<float>(music->beats()), static_cast<float>(music->seconds()));
    const float u = static_cast<float>(music->beats()) - first_frame.beat;
    const float g = static_cast<float>(music->seconds()) - first_frame.seconds;

    glEnable(GL_SCISSOR_TEST);
    glClearColor(0.05f, 0.05f, 0.05f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_ACCUM_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    const PresentTurn turn = present_turn(u);
    const int l = turn.current, p = turn.previous;

    for (GeomObject* object : wipe_objects) {
        object->clip_from_bottom = 0;
        object->clip_from_top = 0;
    }
    if (turn.changing) {
        wipe_objects[p]->clip_from_top = turn.previous_clip_from_top;
        wipe_objects[l]->clip_from_top = turn.current_clip_from_top;
    }

    // The current model (and during a change the previous one) is circled
    // by its light and its camera.
    if (has_default_light && animate) {
        const int circled[2] = {l, p};
        for (int k = 0; k < (turn.changing ? 2 : 1); ++k) {
            const int i = circled[k];
            const Vector4 light = present_light_position(centers[i], extents[i], g);
            models[i].lights.back()->set_position(light.x, light.y, light.z);
            const Vector4 eye = present_camera_eye(centers[i], extents[i], g);
            const Vector4& q = centers[i];
            models[i].cameras[present_camera_index(i)]->look_at(eye.x, eye.y, eye.z, q.x, q.y, q.z, 0, 0);
        }
    }

    if (animate) {
        if (turn.changing) models[p].animate(g);
        models[l].animate(g);
    }
    if (turn.changing) models[p].draw(cast_shadows);
    models[l].draw(cast_shadows);

    // The portrait is added onto the picture: its black adds nothing.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_BLEND);
    shaders->nolight_tex->use();
    glColor4f(1, 1, 1, 1);
    portraits[l].draw_quad(0.0f, 0.0f, 0.3f, 1.0f);

    const float now = static_cast<float>(music->beats());
    fade_in->render(now);
    fade_out->render(now);
}

void PluvoPresent::resize(int width, int height) {
    finish_loading();
    Scene::resize(width, height);
    for (Objects3D& model : models) model.set_viewport(width, height, aspect_ratio);
}

void PluvoPresent::release() {
    finish_loading();
    for (Objects3D& model : models) model.release_gl();
    for (Texture& portrait : portraits) portrait.release();
}
