// The set-up steps shared by the scenes built around a loaded model (and by
// the tools that draw a model the way those scenes do): the drawing
// programs, the animation loop, the three overview cameras and the default
// light. Each step works on an Objects3D the caller owns; what a step adds
// (cameras, a light) the Objects3D owns from then on.
#pragma once

#include <memory>

#include "effects/effect/fader.h"
#include "util/matrix/matrix.h"

struct Objects3D;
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

// Where the inspection pictures put a default light: above the model, in
// front of it (-y) and to its right, about 1.2 times its size from the
// centre of its bounds, so every model gets light and shadows on the floor.
Vector4 inspection_light_position(Objects3D& model);

// Every light of the model casts shadows or not; those that do get their
// cube shadow map now. Needs a GL context when `cast_shadows` is on.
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
