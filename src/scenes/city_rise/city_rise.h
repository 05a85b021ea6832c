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
#include "scenes/scene/model_setup.h"
#include "util/objects3d/objects3d.h"

// The model is the city and the logo. Its box is the signs' box with its
// corners scaled by 1.2, `center` the midpoint of the unscaled box, `extent`
// 1.2 times its diagonal. fade_in and fade_out open and close the scene;
// the pause faders go to black for the presentation and back.
class CityRise : public ModelScene {
public:
    void init() override;
    void render() override;
    void release() override;

    Objects3D camera_flight_1;   // only its animated camera is used
    Objects3D camera_flight_2;
    std::vector<GeomObject*> buildings;  // geom_objects 0..28 of model
    std::vector<float> rise_beats;       // since the first frame: building i stands at i + 1
    std::unique_ptr<Effects::Fader> fade_out_pause, fade_in_pause;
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
