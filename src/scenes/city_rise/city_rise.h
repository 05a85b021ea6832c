// CityRise: a city grows out of the ground one building per beat, seen
// through an animated camera flight; its signs light up when the last
// building stands, and a logo hanging above it glows and is smeared by a
// radial blur towards the end. While the presentation owns the picture
// (strictly between beats 68 and 108) the scene draws nothing; afterwards it
// shows the second camera flight.
//
// Ownership: the scene owns its three models, faders and blur; the Demo's
// shared render target is borrowed for the glow.
#pragma once

#include <memory>
#include <vector>

#include "effects/effect/fader.h"
#include "effects/radialblur/radialblur.h"
#include "scenes/scene/first_frame.h"
#include "scenes/scene/scene.h"
#include "util/objects3d/objects3d.h"

class CityRise : public Scene {
public:
    void init() override;
    void render() override;
    void resize(int width, int height) override;

    Objects3D model;             // the city and the logo
    Objects3D camera_flight_1;   // only its animated camera is used
    Objects3D camera_flight_2;
    Vector4 bbox_min, bbox_max;  // the signs' box, corners scaled by 1.2
    Vector4 center;              // midpoint of the (unscaled) signs' box
    float extent = 0;            // 1.2 times that box's diagonal
    int camera_count = 0;
    unsigned camera_index = 0;
    bool cast_shadows = true;
    bool animate = true;
    bool has_default_light = false;
    std::vector<GeomObject*> buildings;  // geom_objects 0..28 of model
    std::vector<float> rise_beats;       // since the first frame: building i stands at i + 1
    std::unique_ptr<Effects::Fader> fade_in, fade_out_pause, fade_in_pause, fade_out;
    std::unique_ptr<Effects::RadialBlur> glow_blur;
    size_t flight_cameras[2] = {0, 0};   // the flights' cameras in model's cameras

    // Captured at the first drawn frame: its beat and seconds, and the two
    // materials the passes light up.
    struct FirstFrameState {
        FirstFrame time;
        Material* sign_material = nullptr;  // "_16___default"
        Material* logo_material = nullptr;  // "_17___default"
    };
    FirstFrameState first;

private:
    void rise_buildings(float since_first);
    void follow_flights();
    void draw_glow(float beat);
};
