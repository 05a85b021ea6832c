// BrainWaveBots: loading the robots and the oscilloscope; drawing the wire
// and solid passes, the rolling camera and the blur.
#include "scenes/brain_wave_bots/brain_wave_bots.h"

#include <GL/glew.h>

#include <string>

#include "scenes/brain_wave_bots/brain_wave_bots_motion.h"
#include "scenes/scene/model_setup.h"
#include "scenes/scene/shader_registry.h"
#include "util/fbo/picture_target.h"
#include "util/music/music.h"
#include "util/util/fatal.h"

namespace {
const char* const BRAIN_MATERIALS[5] = {"brainmat1", "brainmat2", "brainmat3", "brainmat4", "brainmat5"};
const char* const BRAIN_OBJECTS[5] = {"brainwave01-lib", "brainwave02-lib", "brainwave03-lib",
                                      "brainwave04-lib", "brainwave05-lib"};
}  // namespace

void BrainWaveBots::init() {
    load_model("data/pluvos/bots_brainwaves.dae");
    measure_model(nullptr);

    {
        const float distance = extent * 1.1f;
        std::unique_ptr<Camera> front(new Camera());
        front->look_at(center.x, center.y - extent * 0.75f * 1.1f, center.z + extent * 0.6f, center.x,
                       center.y, center.z, 0, 0);
        front->znear = distance * 0.001f;
        front->zfar = distance * 2;
        model.cameras.push_back(std::move(front));
    }
    add_scene_light(extent);
    finish_model_setup(2, 2);

    scope.reset(new Effects::Oscilloscope(music));
    scope->add_trace(4096, Vector4{0, 1, 1, 1}, 0.16f);
    scope->add_trace(4096, Vector4{1, 0.5f, 0, 1}, 0.08f);
    scope->add_trace(4096, Vector4{1, 1, 0, 1}, 0);
    scope->add_trace(4096, Vector4{1, 0.5f, 0, 1}, -0.08f);
    scope->add_trace(4096, Vector4{0, 1, 1, 1}, -0.16f);
    wave_blur.reset(new Effects::RadialBlur());
    wave_blur->outside_is_black = true;  // the solid pass on transparent black

    // Textured surfaces of this scene are drawn unlit.
    model.normal_tex_program = shaders->nolight_tex;

    for (int k = 0; k < 5; k++) {
        Material* newmat = new Material();
        newmat->id = BRAIN_MATERIALS[k];
        brain_materials[k] = newmat;
        model.add_material(newmat);
    }
    for (int k = 0; k < 5; k++) model.assign_material(BRAIN_OBJECTS[k], BRAIN_MATERIALS[k]);

    Texture* newtex = scope->target->color_textures.empty() ? nullptr : &scope->target->color_textures[0];
    FATAL_IF_NULL(newtex);
    scope_texture = newtex;
    for (int k = 0; k < 5; k++) model.set_material_texture(BRAIN_MATERIALS[k], scope_texture);
    for (int k = 0; k < 5; k++) model.set_textured(BRAIN_OBJECTS[k]);

    // Both are read from their base level only, bilinearly; resize gives
    // them half the window's size.
    for (Texture* picture : {&solid_picture, &blur_picture}) {
        picture->internal_format = GL_RGBA8;
        picture->pixel_format = GL_RGBA;
        picture->wrap = GL_CLAMP_TO_EDGE;
        picture->width = picture->height = 256;
        picture->create();
    }
}

void BrainWaveBots::render() {
    const float beat = static_cast<float>(music->beats());
    first.capture(beat, static_cast<float>(music->seconds()));
    const float since_first = beat - first.beat;
    const float seconds = static_cast<float>(music->seconds()) - first.seconds;

    update_camera_selection(model, camera_index);

    if (has_default_light && animate) {
        const Vector4 p = bots_light_position(center, extent, seconds);
        model.lights.back()->set_position(p.x, p.y, p.z);
    }

    // The rolling camera is the model's first.
    Camera& camera = *model.cameras.front();
    Vector4 eye;
    float up_x, up_y;
    bots_camera_eye(center, extent, beat, eye);
    bots_camera_up(beat, up_x, up_y);
    camera.look_at(eye.x, eye.y, eye.z, center.x, center.y, center.z, up_x, up_y);
    wave_blur->factor = bots_blur_factor(since_first);
    camera.yfov = bots_yfov(since_first, static_cast<float>(music->beats()));

    if (animate) model.animate(seconds);
    scope->render(beat);

    draw_blur_source();
    wave_blur->texture = &solid_picture;
    wave_blur->set_intensity(bots_blur_intensity(beat));
    draw_blur();

    glEnable(GL_SCISSOR_TEST);
    glClearColor(0.05f, 0.05f, 0.05f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_ACCUM_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    // The giant pluvo as thin lines.
    glColor4f(1, 1, 1, 1);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glLineWidth(0.5f);
    bots_show_wire_pass(model);
    model.draw(false);

    draw_solid_pass();

    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);

    // The blur spans the whole window; it is added on, clipped to the picture.
    glViewport(0, 0, viewport_width, viewport_height);
    glEnable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glUseProgramObjectARB(0);
    glColor4f(1, 1, 1, 1);
    {
        // The blur is black beyond its reach (plus the two texels that
        // magnified lookups read past it): adding it there changes nothing.
        const float pad_x = 2.0f / float(blur_picture.width), pad_y = 2.0f / float(blur_picture.height);
        const float reach[4] = {blur_reach[0] - pad_x, blur_reach[1] - pad_y, blur_reach[2] + pad_x,
                                blur_reach[3] + pad_y};
        const Effects::ScissorState scissor = Effects::narrow_scissor_to(reach);
        blur_picture.draw_quad(0, 0, 1, 1);
        Effects::restore_scissor(scissor);
    }
    glDisable(GL_SCISSOR_TEST);
    glViewport((viewport_width - picture_width) / 2, (viewport_height - picture_height) / 2,
               picture_width, picture_height);

    fade_in->render(beat);
    fade_out->render(beat);
}

void BrainWaveBots::resize(int width, int height) {
    Scene::resize(width, height);
    const unsigned half_w = unsigned(width + 1) / 2, half_h = unsigned(height + 1) / 2;
    if (solid_picture.width != half_w || solid_picture.height != half_h)
        solid_picture.resize(half_w, half_h);
    if (blur_picture.width != half_w || blur_picture.height != half_h)
        blur_picture.resize(half_w, half_h);
    model.set_viewport(width, height, aspect_ratio);
}

void BrainWaveBots::release() {
    ModelScene::release();
    solid_picture.release();
    blur_picture.release();
}

// The solid pass alone, as a render target cleared to transparent black
// would hold it, at half size: the whole window is cleared (the bars beside
// the picture are black anyway), the pass drawn into the lower left corner
// with the model's viewport halved for it, and the corner copied into
// solid_picture.
void BrainWaveBots::draw_blur_source() {
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_ACCUM_BUFFER_BIT);
    const int full_w = model.viewport_width, full_h = model.viewport_height;
    model.viewport_width = int(solid_picture.width);
    model.viewport_height = int(solid_picture.height);
    draw_solid_pass();
    // Beyond the pass's objects the picture stays transparent black: the
    // blur need only be drawn as far as their streaks reach.
    float solid_box[4];
    const bool bounded = model.visible_window_box(solid_box);
    wave_blur->set_source_box_from_pixels(bounded, solid_box, float(solid_picture.width),
                                          float(solid_picture.height));
    model.viewport_width = full_w;
    model.viewport_height = full_h;
    picture_target_copy_to_texture(solid_picture.gl_name, int(solid_picture.width), int(solid_picture.height));
}

// The radial blur of solid_picture, drawn alone into the lower left corner
// at the same half size and copied into blur_picture. The window is then
// cleared whole: the picture's own clear keeps to the picture, and the bars
// beside it stay black.
void BrainWaveBots::draw_blur() {
    // Beyond the corner the window is still black from draw_blur_source's
    // clear, so both clears keep to the corner.
    const GLsizei w = GLsizei(blur_picture.width), h = GLsizei(blur_picture.height);
    GLint picture_box[4];
    glGetIntegerv(GL_SCISSOR_BOX, picture_box);
    glViewport(0, 0, w, h);
    glScissor(0, 0, w, h);
    glEnable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    wave_blur->render(0);
    wave_blur->reach_box(blur_reach);
    picture_target_copy_to_texture(blur_picture.gl_name, int(w), int(h));
    glUseProgramObjectARB(0);
    glScissor(0, 0, w, h);
    glEnable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glScissor(picture_box[0], picture_box[1], picture_box[2], picture_box[3]);
}

void BrainWaveBots::draw_solid_pass() {
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    bots_show_solid_pass(model);
    model.draw(false);
}
