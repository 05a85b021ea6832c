// The production's robots: one parametric body (pelvis, bellows waist,
// torso, head with a face screen and antenna, arms, legs and feet) skinned
// to a skeleton of thirteen joint nodes, with a gait keyed over a loop.
//
// A robot faces -y and stands on z = 0 in its own space; its left side is
// +x. All parts share one material whose texture is the robot's atlas (a
// skinned node may hold only one geometry object, so one primitive list and
// one material): the top half holds eight colour swatches, the bottom half
// the face screen.
#pragma once

#include <string>

#include "dae_document.h"
#include "image_files.h"

enum HeadShape { HEAD_SPHERE, HEAD_BOX, HEAD_DOME };

// Proportions in world units and the atlas colours.
struct RobotBody {
    float leg = 80;          // hip joint to ankle
    float leg_radius = 7;
    float foot_height = 8, foot_length = 30;
    float pelvis_width = 36, pelvis_height = 14;
    float waist = 10;        // bellows between pelvis and torso
    float torso_width = 44, torso_depth = 28, torso_height = 46;
    bool round_torso = false;  // an egg instead of a box
    float neck = 6;
    float head = 20;         // radius or half size
    HeadShape head_shape = HEAD_BOX;
    float arm = 60, arm_radius = 5.5f;
    float antenna = 14;
    Colour body, accent, limb, joint, dark, light, glow, extra;
    Colour screen{0.02f, 0.05f, 0.08f, 1}, eyes{0.3f, 1.0f, 0.9f, 1};
    bool big_eyes = false;
};

// Motion over one cycle, angles in degrees; the loop holds `cycles` cycles
// of `period` seconds.
struct Gait {
    float period = 1;
    int cycles = 4;
    float leg_swing = 25, knee_bend = 35;
    float arm_swing = 20, elbow = -25, elbow_swing = 10;
    float bob = 3, lean = 3, sway = 4, head_turn = 15;
    float knee_bounce = 0;   // both knees together, twice per cycle (dancing)
    float wave = 0;          // right arm raised sideways by this much, waving
};

Gait walk_gait(float period, int cycles);
Gait run_gait(float period, int cycles);
Gait dance_gait(float period, int cycles);
Gait wave_gait(float period, int cycles);

// The robot's atlas texture.
Canvas robot_atlas(const RobotBody& body);

// The robot's material and the file (and format) its atlas is stored in.
struct RobotSkin {
    std::string material;      // material id (shared by robots of one kind)
    std::string texture_file;  // atlas file name
    ImageFormat format = IMAGE_TGA;
};

// The robot's mesh in its own space, bind pose, with per-vertex joint
// influences (joint numbers as in the skeleton below).
struct RobotMesh {
    Mesh3 mesh;
    std::vector<std::vector<std::pair<int, float>>> influences;
};
RobotMesh robot_mesh(const RobotBody& body);

// Adds one robot to `doc`: the geometry `geometry_id` with its skin, the
// skinned mesh instanced on `mesh_node` (which must have no transform), a
// placement node `prefix` below `skeleton_parent` at (x, y) turned by
// `heading` degrees about z, the joints "<prefix>_hips" and so on below it,
// and the gait's channels. Adds the skin's material once per document.
void add_robot(DaeDocument& doc, DaeNode& mesh_node, DaeNode& skeleton_parent,
               const std::string& prefix, const std::string& geometry_id, const RobotBody& body,
               const RobotSkin& skin, const Gait& gait, float x, float y, float heading);

// The production's robot kinds.
RobotBody pluvo_body();
RobotBody green_body();
RobotBody highbot_body();
RobotBody smallbot_body();
