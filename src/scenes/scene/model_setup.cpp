// The shared set-up steps of the model scenes.
#include "scenes/scene/model_setup.h"

#include <GL/glew.h>

#include <cmath>
#include <memory>

#include "scenes/scene/scene_motion.h"
#include "scenes/scene/shader_registry.h"
#include "util/camera/camera.h"
#include "util/light/light.h"
#include "util/objects3d/objects3d.h"
#include "util/texture/texture.h"
#include "util/util/fatal.h"

// Prepares a loaded model for drawing: programs, a looping animation, extra cameras, a default
// light, shadows and fades. ModelScene's steps depend on each other. load_model fills the model
// and counts its cameras, and measure_model then sets the centre and extent that add_scene_light
// and finish_model_setup read. A default light has to be in the model before finish_model_setup,
// which gives the shadow switch to the lights it finds there. The free functions keep no state of
// their own, so they also work on a model without a ModelScene.
void hand_model_programs(Objects3D& model, const ShaderRegistry& shaders) {
    model.normal_program = shaders.multi_material_notex;
    model.normal_tex_program = shaders.multi_material_tex;
    model.depth_program = shaders.shadow_depthwrite;
    model.ambient_program = shaders.shadow_ambient;
    model.ambient_tex_program = shaders.shadow_ambient_tex;
    model.light_program = shaders.shadow_cube_single_material_notex;
    model.light_tex_program = shaders.shadow_cube_single_material_tex;
    // These light programs draw the ambient programs' colour when asked.
    model.ambient_in_light_pass = true;
    Objects3D::expect_light_pass_uniforms(*model.light_program, false);
    Objects3D::expect_light_pass_uniforms(*model.light_tex_program, true);
}

void loop_model_animation(Objects3D& model) {
    // A negative length means it has not been computed yet; a known length is kept.
    if (model.animation_length < 0) model.compute_animation_length();
    model.loop_animation = true;
}

void append_overview_cameras(Objects3D& model, const Vector4& center, float extent) {
    const float distance = extent * 1.1f;
    // The three-quarter eye moves by d on each axis, so it stands d * sqrt(3) away. For extent 10,
    // d is 8.25 and the eye is about 14.3 from the centre; a box around that centre reaches 5
    // further, to 19.3, still inside the far plane at 22.
    const float d = extent * 0.75f * 1.1f;
    // The tiny offsets keep the view direction off the up axis.
    const float eyes[3][3] = {
        {center.x + d, center.y - d, center.z + d},
        {center.x + 0.00001f, center.y - distance, center.z + 0.00001f},
        {center.x + 0.00001f, center.y + 0.00001f, center.z + distance},
    };
    for (const float* eye : eyes) {
        std::unique_ptr<Camera> camera(new Camera());
        camera->look_at(eye[0], eye[1], eye[2], center.x, center.y, center.z, 0, 0);
        camera->znear = distance * 0.001f;
        camera->zfar = distance * 2;
        model.cameras.push_back(std::move(camera));
    }
}

Light* add_default_light(Objects3D& model, const Vector4& position) {
    std::unique_ptr<Light> light(new Light());
    light->set_id("Default light 1");
    light->ambient = Vector4{0.002f, 0.002f, 0.002f, 1};
    light->diffuse = Vector4{1, 1, 1, 1};
    light->specular = Vector4{1, 1, 1, 1};
    light->set_position(position.x, position.y, position.z);
    const Vector4 c = model.get_center(nullptr);
    const float dx = position.x - c.x, dy = position.y - c.y, dz = position.z - c.z;
    light->constant_attenuation = 1;
    // With this factor the light keeps 1 / (1 + 0.1), about 91 percent, of its strength at the
    // model's centre, whatever the model's size. The position must differ from the centre, since
    // their distance is the divisor.
    light->linear_attenuation = 1.0f / (10 * std::sqrt(dx * dx + dy * dy + dz * dz));
    light->quadratic_attenuation = 0;
    model.lights.push_back(std::move(light));
    // The local pointer is empty after the move, so the result is read back from the list. It
    // stays owned by the model, and stays valid when the list grows because the list holds
    // pointers.
    return model.lights.back().get();
}

Light* add_shadowed_default_light(Objects3D& model, float extent, float shadow_range) {
    if (!model.lights.empty()) return nullptr;
    Light* light = add_default_light(model, Vector4{extent, -extent, extent, 1});
    light->shadow_near = shadow_range * 0.001f;
    light->shadow_far = shadow_range * 2;
    // The projection is built from the two planes, so it has to be made again whenever they
    // change.
    mat_cube_projection(light->projection_matrix, light->shadow_near, light->shadow_far);
    return light;
}

Vector4 inspection_light_position(Objects3D& model) {
    const Vector4 c = model.get_center(nullptr);
    const float e = model.get_size(nullptr);
    return Vector4{c.x + 0.5f * e, c.y - 0.7f * e, c.z + 0.8f * e, 1};
}

void update_camera_selection(Objects3D& model, unsigned& camera_index) {
    // The count includes the appended overview cameras, so an index can go beyond the file's own.
    // With 5 cameras an index of 7 becomes 4, and the caller's variable is changed too.
    model.cur_cam = select_camera(camera_index, static_cast<int>(model.cameras.size()));
}

std::unique_ptr<Effects::Fader> make_fade_in(float start_beat, float length_beats) {
    // Both colours are black and only alpha moves, from 1 (opaque) to 0 (clear).
    return std::make_unique<Effects::Fader>(start_beat, start_beat + length_beats, 0, 0, 0, 1, 0, 0,
                                            0, 0);
}

std::unique_ptr<Effects::Fader> make_fade_out(float end_beat, float length_beats) {
    // Alpha runs from 0 to 1 here. An end beat of 100 and a length of 4 give a fade from beat 96
    // to beat 100.
    return std::make_unique<Effects::Fader>(end_beat - length_beats, end_beat, 0, 0, 0, 0, 0, 0, 0,
                                            1);
}

void sample_base_level(Texture& texture) {
    texture.anisotropy = 1;
    glBindTexture(GL_TEXTURE_2D, texture.gl_name);
    // GL_LINEAR as the minifying filter reads no mipmaps, so the texture is complete with its base
    // level alone.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // The parameter exists only with this extension; without it the call would raise a GL error.
    if (GLEW_EXT_texture_filter_anisotropic)
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f);
    // The binding ends at 0; the texture bound before the call is not restored.
    glBindTexture(GL_TEXTURE_2D, 0);
}

void set_model_shadows(Objects3D& model, bool cast_shadows) {
    // Reaches only the lights present now; one added later keeps its own setting until this is
    // called again.
    for (const std::unique_ptr<Light>& light : model.lights) {
        // The map itself is made by the light's first shadowed draw, at the
        // size of the window it is drawn for by then.
        light->casts_shadows = cast_shadows;
    }
}

void ModelScene::resize(int width, int height) {
    Scene::resize(width, height);
    model.set_viewport(width, height, aspect_ratio);
}

void ModelScene::release() { model.release_gl(); }

void ModelScene::load_model(const char* path, bool needs_camera) {
    lighting = true;
    blend = true;
    cast_shadows = true;
    animate = true;
    has_default_light = false;

    model.load(path);
    if (needs_camera && model.cameras.empty()) FATAL("No camera in %s!", model.file_name.c_str());
    // Counted before finish_model_setup appends the overview cameras, so this stays the number the
    // file brought.
    camera_count = static_cast<int>(model.cameras.size());
    camera_index = 0;
    hand_model_programs(model, *shaders);
    loop_model_animation(model);
}

void ModelScene::measure_model(const char* node_id) {
    // The three queries take the same node, so that box, extent and centre describe the same part
    // of the model.
    model.get_bounds(node_id, bbox_min, bbox_max);
    extent = model.get_size(node_id);
    center = model.get_center(node_id);
}

Light* ModelScene::add_scene_light(float shadow_range) {
    Light* light = add_shadowed_default_light(model, extent, shadow_range);
    // Null means the model already had a light, so callers must check the result before they
    // adjust it.
    has_default_light = light != nullptr;
    return light;
}

void ModelScene::finish_model_setup(float fade_in_beats, float fade_out_beats) {
    append_overview_cameras(model, center, extent);
    set_model_shadows(model, cast_shadows);
    // The fades take their beats from the scene's interval as it is now; a later change of
    // start_beat or end_beat does not move them.
    fade_in = make_fade_in(start_beat, fade_in_beats);
    fade_out = make_fade_out(end_beat, fade_out_beats);
}
