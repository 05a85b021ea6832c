// CityRise: loading the city, its camera flights and effects; drawing the
// rising buildings, the signs, the logo and its glow.
#include "scenes/city_rise/city_rise.h"

#include <GL/glew.h>

#include <cmath>

#include "scenes/city_rise/city_rise_motion.h"
#include "scenes/scene/model_setup.h"
#include "util/fbo/fbo.h"
#include "util/fbo/picture_target.h"
#include "util/music/music.h"

namespace {

// A flight model's last camera sees the whole city from its flight path.
void load_flight(Objects3D& flight, const char* path) {
    flight.load(path);
    Camera& camera = *flight.cameras.back();
    camera.znear = 100;
    camera.zfar = 500000;
    loop_model_animation(flight);
}

}  // namespace

void CityRise::init() {
    load_model("data/pluvos/city_logo_lights.dae");
    load_flight(camera_flight_1, "data/pluvos/citycam1.dae");
    load_flight(camera_flight_2, "data/pluvos/citycam2.dae");

    // The scene's box is that of the signs, enlarged by a fifth about the
    // origin (the middle of the city).
    measure_model("signs_illu");
    extent *= 1.2f;
    bbox_min = Vector4{bbox_min.x * 1.2f, bbox_min.y * 1.2f, bbox_min.z * 1.2f, 1};
    bbox_max = Vector4{bbox_max.x * 1.2f, bbox_max.y * 1.2f, bbox_max.z * 1.2f, 1};

    // The flights' cameras join the model's. Each model owns its records, so
    // the model holds a copy of each flight's first camera that follows the
    // flight every frame (follow_flights).
    flight_cameras[0] = model.cameras.size();
    model.cameras.emplace_back(new Camera(*camera_flight_1.cameras.front()));
    flight_cameras[1] = model.cameras.size();
    model.cameras.emplace_back(new Camera(*camera_flight_2.cameras.front()));

    {
        const float d = extent * 0.1f * 1.1f;
        std::unique_ptr<Camera> close(new Camera());
        close->look_at(center.x + d, center.y - d, center.z + d, center.x, center.y, center.z, 0, 0);
        close->znear = extent * 1.1f * 0.3f * 0.001f;
        close->zfar = extent * 1.1f * 0.3f * 2;
        model.cameras.push_back(std::move(close));
    }
    // The light's attenuation is measured from the signs' centre.
    if (Light* light = add_scene_light(extent * 0.03f)) {
        const float e = extent;
        const float dx = e - center.x, dy = -e - center.y, dz = e - center.z;
        light->linear_attenuation = 1.0f / (10 * std::sqrt(dx * dx + dy * dy + dz * dz));
    }

    for (int i = 0; i < CITY_BUILDINGS; i++) {
        buildings.push_back(model.get_geom_object(i));
        rise_beats.push_back(city_rise_beat(i));
    }

    finish_model_setup(2, 1);
    fade_out_pause = make_fade_out(68, 1);
    fade_in_pause = make_fade_in(108, 1);
    glow_blur.reset(new Effects::RadialBlur());
}

void CityRise::render() {
    const float beat = static_cast<float>(music->beats());
    if (!city_draws(beat)) return;
    if (!first.time.captured) {
        first.time.capture(beat, static_cast<float>(music->seconds()));
        first.sign_material = model.get_material("_16___default");
        first.logo_material = model.get_material("_17___default");
    }
    camera_index = city_camera_index(beat);
    const float since_first = beat - first.time.beat;
    const float seconds = static_cast<float>(music->seconds()) - first.time.seconds;

    glEnable(GL_SCISSOR_TEST);
    glClearColor(0.05f, 0.05f, 0.05f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_ACCUM_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    update_camera_selection(model, camera_index);
    rise_buildings(since_first);

    if (animate) {
        model.animate(seconds);
        camera_flight_1.animate(city_flight1_time(since_first));
        camera_flight_2.animate(city_flight2_time(beat));
        follow_flights();
    }

    // The light hangs halfway between the signs' centre and the camera.
    Vector4 eye;
    mat_transform(model.cameras[camera_index]->get_view_matrix_inverse(), Vector4{0, 0, 0, 1}, eye);
    Light& light = *model.lights.back();
    light.set_position((center.x + eye.x) / 2, (center.y + eye.y) / 2, (center.z + eye.z) / 2);
    light.fit_shadow_to_box(bbox_min, bbox_max);

    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);

    // The city, its signs lit once every building stands.
    model.set_subtree_visible(true, nullptr);
    model.set_node_visible("logo_wire", false);
    model.set_node_visible("signs_illu", city_signs_lit(since_first));
    first.sign_material->emission = Vector4{0.9f, 0.9f, 0.9f, 1.0f};
    model.draw(cast_shadows);

    // The logo alone, glowing from beat 128.
    model.set_subtree_visible(false, nullptr);
    model.set_node_visible("logo_wire", true);
    first.logo_material->emission = city_logo_emission(beat);
    model.draw(false);

    if (city_glow_active(beat)) draw_glow(beat);

    if (city_uses_opening_fades(beat)) {
        fade_in->render(beat);
        fade_out_pause->render(beat);
    } else {
        fade_in_pause->render(beat);
        fade_out->render(beat);
    }
}

void CityRise::release() {
    ModelScene::release();
    camera_flight_1.release_gl();
    camera_flight_2.release_gl();
}

void CityRise::rise_buildings(float since_first) {
    for (size_t i = 0; i < buildings.size(); i++) {
        GeomObject& building = *buildings[i];
        const BuildingClip clip = city_building_clip(rise_beats[i], since_first);
        if (building.z_clip != clip.clipped) {
            building.vertex_data_dirty = true;
            building.index_data_dirty = true;
        }
        if (clip.clipped) building.z_sort();
        building.z_clip = clip.clipped;
        building.clip_from_top = clip.clip_from_top;
    }
}

void CityRise::follow_flights() {
    *model.cameras[flight_cameras[0]] = *camera_flight_1.cameras.front();
    *model.cameras[flight_cameras[1]] = *camera_flight_2.cameras.front();
}

// The logo is drawn again into the shared target and that picture is added
// over the whole window through the radial blur, clipped to the picture, so
// the glow lies on the logo whatever the window's shape.
void CityRise::draw_glow(float beat) {
    render_target->begin_drawing();
    model.draw(false);
    glPopAttrib();
    picture_target_bind();
    // The target is the window's size and black beyond the logo: the blur
    // need only be drawn as far as the logo's streaks reach.
    float logo_box[4];
    const bool bounded = model.visible_window_box(logo_box);
    glow_blur->set_source_box_from_pixels(bounded, logo_box, float(render_target->width),
                                          float(render_target->height));

    const float alpha = city_glow_alpha(beat);
    glow_blur->texture = render_target->color_textures.empty() ? nullptr : &render_target->color_textures[0];
    if (glow_blur->texture) sample_base_level(*glow_blur->texture);
    glow_blur->color = Vector4{1, 1, 1, alpha};
    glow_blur->factor = city_glow_factor(alpha);

    glViewport(0, 0, viewport_width, viewport_height);
    glEnable(GL_SCISSOR_TEST);
    glow_blur->render(beat);
    glDisable(GL_SCISSOR_TEST);
    glViewport((viewport_width - picture_width) / 2, (viewport_height - picture_height) / 2,
               picture_width, picture_height);
}
