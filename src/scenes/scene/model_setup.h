// The set-up steps shared by the scenes built around a loaded model (and by
// the tools that draw a model the way those scenes do): the drawing
// programs, the animation loop, the three overview cameras and the default
// light. Each step works on an Objects3D the caller owns; what a step adds
// (cameras, a light) the Objects3D owns from then on.
//
// ModelScene gathers those steps in the order every model scene takes them,
// with the members they fill, so that a scene's own init reads as what
// differs from the others; a new instance set up again from the files is how
// a scene takes in a changed model.
#pragma once

#include <memory>

#include "effects/effect/fader.h"
#include "scenes/scene/scene.h"
#include "util/matrix/matrix.h"
#include "util/objects3d/objects3d.h"

struct ShaderRegistry;
struct Light;
struct Texture;

// The seven drawing programs of a model scene, from the registry (which
// must outlive the model): multi-material programs for the unshadowed draw,
// the shadow programs for the ambient, depth and light passes. The light
// programs learn the uniforms the light pass sets (a reload must keep them).
void hand_model_programs(Objects3D& model, const ShaderRegistry& shaders);

// Computes the animation length when it is not known yet and makes the
// animation loop.
void loop_model_animation(Objects3D& model);

// Appends three cameras after the file's own, all looking at `center` with
// z up, for a scene whose size (bounding box diagonal) is `extent`: from a
// three-quarter view above (center + (d, -d, d), d = 0.825 * extent), from
// the front (-y) and from straight above, each 1.1 * extent away. Near and
// far planes are 0.0011 and 2.2 times the extent.
void append_overview_cameras(Objects3D& model, const Vector4& center, float extent);

// Adds "Default light 1", a white point light with a faint ambient part, at
// `position`, to a model whose file brought no light. Its linear attenuation
// is 1 / (10 * distance from the light to the centre of the model's
// bounds); its shadow range stays the default until the caller fits it.
Light* add_default_light(Objects3D& model, const Vector4& position);

// The model scenes' default light, for a model whose file brought none:
// add_default_light at (extent, -extent, extent), its shadows cast from
// 0.001 to 2 times `shadow_range`. Null (and nothing added) when the model
// has a light of its own.
Light* add_shadowed_default_light(Objects3D& model, float extent, float shadow_range);

// Where the inspection pictures put a default light: above the model, in
// front of it (-y) and to its right, about 1.2 times its size from the
// centre of its bounds, so every model gets light and shadows on the floor.
Vector4 inspection_light_position(Objects3D& model);

// Every light of the model casts shadows or not; those that do get their
// cube shadow map at their first shadowed draw, at the window's width.
void set_model_shadows(Objects3D& model, bool cast_shadows);

// The per-frame camera routine of the model scenes: pulls `camera_index`
// back to the model's last camera when it lies past them and makes it the
// model's cur_cam (-1 when the model has no camera).
void update_camera_selection(Objects3D& model, unsigned& camera_index);

// The model scenes' fades: from black over [start_beat, start_beat +
// length], and to black over [end_beat - length, end_beat].
std::unique_ptr<Effects::Fader> make_fade_in(float start_beat, float length_beats);
std::unique_ptr<Effects::Fader> make_fade_out(float end_beat, float length_beats);

// A window-sized render target that a radial blur draws back over the
// window texel for texel: sampling its base level with bilinear filtering
// gives the picture of its trilinear, anisotropic lookups (at level 0) at a
// fraction of their cost under a software renderer. Its mipmaps are then
// never read, so the scenes do not rebuild them after drawing into it. Call
// before the blur draws; needs a GL context.
void sample_base_level(Texture& texture);

// A scene around one model loaded from a scene file. Owns its model and its
// two fades; the shared resources of the Scene base are not owned.
class ModelScene : public Scene {
public:
    // Scene::resize, then the model's viewport.
    void resize(int width, int height) override;
    // The model's GL objects (Objects3D::release_gl); the effects a scene
    // owns free theirs when destroyed.
    void release() override;

    Objects3D model;
    Vector4 bbox_min, bbox_max;  // the scene's box: the whole model's unless the scene picks one
    Vector4 center;              // midpoint of that box unless the scene picks another
    float extent = 0;            // the box's diagonal
    int camera_count = 0;        // cameras the file brought
    unsigned camera_index = 0;   // the camera in use
    bool cast_shadows = true;
    bool animate = true;
    bool has_default_light = false;  // the file brought no light and the scene added one
    std::unique_ptr<Effects::Fader> fade_in;
    std::unique_ptr<Effects::Fader> fade_out;

protected:
    // The first steps: lighting and blending on, shadows and animation on;
    // the model loaded from `path`, its cameras counted and camera 0 chosen,
    // the drawing programs handed to it and its animation looped. With
    // `needs_camera` a file without a camera is fatal ("No camera in
    // PATH!") before anything else is set up: the scene looks through it.
    // Needs the registry (`shaders`) and a GL context.
    void load_model(const char* path, bool needs_camera = false);
    // Box, centre and extent of the whole model (null) or of a node's
    // subtree, from its current (skinned) vertices.
    void measure_model(const char* node_id);
    // The scene's default light when the file brought none (see
    // add_shadowed_default_light, at the scene's extent); sets
    // has_default_light.
    Light* add_scene_light(float shadow_range);
    // The closing steps: the three overview cameras about `center`, shadows
    // on every light when cast_shadows is on, a fade from black over the
    // scene's first `fade_in_beats` and to black over its last
    // `fade_out_beats`.
    void finish_model_setup(float fade_in_beats, float fade_out_beats);
};
