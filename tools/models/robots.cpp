// The robots' bodies, skeletons, gaits and atlas textures.
#include "robots.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// Turns a robot's measurements and colours into a skinned mesh, an atlas picture and a looping
// animation in a COLLADA document. skeleton places the joints, and both robot_mesh and add_robot
// start from it, so the vertices, inverse bind matrices and node offsets agree. The order of the
// joints here is shared by the name and parent tables, the vertex influences and the pose arrays,
// and must change in all of them together. The gait functions only fill in amplitudes; add_robot
// turns them into keyed angles. Swatch numbers tie the mesh's texture coordinates to the squares
// robot_atlas paints.
enum Joint {
    J_HIPS, J_CHEST, J_HEAD, J_L_ARM, J_L_FORE, J_R_ARM, J_R_FORE,
    J_L_THIGH, J_L_SHIN, J_L_FOOT, J_R_THIGH, J_R_SHIN, J_R_FOOT, JOINT_COUNT
};
const char* const kJointNames[JOINT_COUNT] = {"hips",   "chest",   "head",    "l_arm",   "l_forearm",
                                              "r_arm",  "r_forearm", "l_thigh", "l_shin", "l_foot",
                                              "r_thigh", "r_shin",  "r_foot"};
// Index of the parent joint, -1 for the root. Code below also relies on limbs being consecutive:
// arm + 1 is the forearm, thigh + 1 the shin and thigh + 2 the foot.
const int kJointParent[JOINT_COUNT] = {-1, 0, 1, 1, 3, 1, 5, 0, 7, 8, 0, 10, 11};

// Atlas swatches: colours in the top half, 4 x 2 squares.
enum Swatch { S_BODY, S_ACCENT, S_LIMB, S_JOINT, S_DARK, S_LIGHT, S_GLOW, S_EXTRA };

// Returns the centre of a square, well away from neighbouring colours, with v = 0 at the bottom.
// Swatch 5 is column 1, row 1: u = 1.5 / 4 = 0.375, v = 1 - 1.5 / 4 = 0.625.
Vec2 swatch(int s) {
    return Vec2{(s % 4 + 0.5f) / 4.0f, 1.0f - (s / 4 + 0.5f) / 4.0f};
}

// Joint positions in the robot's space (bind pose: no rotations).
struct Skeleton {
    // Absolute positions, not offsets from the parent; add_robot subtracts the parent's when it
    // builds nodes.
    Vec3 p[JOINT_COUNT];
    float pelvis_bottom, pelvis_top, torso_bottom, head_centre, shoulder, hip_x, shoulder_x;
};

// Stacks the body up from the ground at z = 0. For smallbot_body: hip joint 9 + 30 = 39, pelvis
// top 39 + 8.4 = 47.4, torso 53.4 to 93.4, head centre 93.4 + 3 + 22 = 118.4, because head is a
// radius. Sideways, hip_x is 22 - 7.7 = 14.3 and shoulder_x 31 + 7.8 = 38.8.
Skeleton skeleton(const RobotBody& b) {
    Skeleton s;
    const float hip_joint = b.foot_height + b.leg;
    s.hip_x = b.pelvis_width / 2 - b.leg_radius * 1.1f;
    s.pelvis_bottom = hip_joint - b.pelvis_height * 0.3f;
    s.pelvis_top = hip_joint + b.pelvis_height * 0.7f;
    s.torso_bottom = s.pelvis_top + b.waist;
    const float torso_top = s.torso_bottom + b.torso_height;
    s.head_centre = torso_top + b.neck + b.head;
    s.shoulder = torso_top - b.arm_radius * 2;
    s.shoulder_x = b.torso_width / 2 + b.arm_radius * 1.3f;
    s.p[J_HIPS] = Vec3{0, 0, hip_joint + b.pelvis_height * 0.2f};
    s.p[J_CHEST] = Vec3{0, 0, s.torso_bottom};
    s.p[J_HEAD] = Vec3{0, 0, torso_top};
    for (int side = 0; side < 2; side++) {
        // The robot faces -y with z up, so its left side is +x. Elbows and knees sit halfway down
        // their limbs.
        const float x = side == 0 ? 1.0f : -1.0f;
        const int arm = side == 0 ? J_L_ARM : J_R_ARM, thigh = side == 0 ? J_L_THIGH : J_R_THIGH;
        s.p[arm] = Vec3{x * s.shoulder_x, 0, s.shoulder};
        s.p[arm + 1] = Vec3{x * s.shoulder_x, 0, s.shoulder - b.arm * 0.5f};
        s.p[thigh] = Vec3{x * s.hip_x, 0, hip_joint};
        s.p[thigh + 1] = Vec3{x * s.hip_x, 0, hip_joint - b.leg * 0.5f};
        s.p[thigh + 2] = Vec3{x * s.hip_x, 0, b.foot_height};
    }
    return s;
}

// Scales positions by s and normals by 1/s (so they stay normal).
void scale_part(Mesh3& m, Vec3 s) {
    for (Vec3& p : m.positions) p = Vec3{p.x * s.x, p.y * s.y, p.z * s.z};
    // No component of s may be zero. Dividing changes the length, hence the renormalising.
    for (Vec3& n : m.normals) n = normalised(Vec3{n.x / s.x, n.y / s.y, n.z / s.z});
}

// Normals stay as they are, since a shift does not change directions.
void move_part(Mesh3& m, Vec3 d) {
    for (Vec3& p : m.positions) p = p + d;
}

}  // namespace

// period is the seconds of one full cycle, a step with each leg, and cycles how many of them make
// up the loop. The amplitudes stay as a new Gait has them.
Gait walk_gait(float period, int cycles) {
    Gait g;
    g.period = period;
    g.cycles = cycles;
    return g;
}

// Angles are in degrees, bob in centimetres. A negative turn about x brings a hanging limb
// forward, so the elbow at -80 with a swing of 15 moves between -95 and -65.
Gait run_gait(float period, int cycles) {
    Gait g;
    g.period = period;
    g.cycles = cycles;
    g.leg_swing = 42;
    g.knee_bend = 85;
    g.arm_swing = 38;
    g.elbow = -80;
    g.elbow_swing = 15;
    g.bob = 6;
    g.lean = 12;
    g.sway = 3;
    g.head_turn = 6;
    return g;
}

// The feet barely travel. With bob at 0 the up and down movement comes from knee_bounce alone,
// through the hip drop that add_robot derives from it.
Gait dance_gait(float period, int cycles) {
    Gait g;
    g.period = period;
    g.cycles = cycles;
    g.leg_swing = 6;
    g.knee_bend = 10;
    g.arm_swing = 45;
    g.elbow = -70;
    g.elbow_swing = 35;
    g.bob = 0;
    g.lean = 2;
    g.sway = 9;
    g.head_turn = 25;
    g.knee_bounce = 28;
    return g;
}

// Starts from the dance and calms it. A wave above 0 makes add_robot replace the right arm's
// angles, so arm_swing is left to the left arm.
Gait wave_gait(float period, int cycles) {
    Gait g = dance_gait(period, cycles);
    g.knee_bounce = 10;
    g.arm_swing = 10;
    g.sway = 4;
    g.wave = 150;
    return g;
}

Canvas robot_atlas(const RobotBody& b) {
    const int size = 256;
    Canvas c(size, size);
    // Must follow the order of Swatch, because the mesh refers to the squares by number. Pixel
    // (70, 70) falls in square 1 * 4 + 1 = 5, the light colour.
    const Colour swatches[8] = {b.body, b.accent, b.limb, b.joint, b.dark, b.light, b.glow, b.extra};
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            Rgba& p = c.at(x, y);
            if (y < size / 2) {
                const Colour& s = swatches[(y / 64) * 4 + x / 64];
                // A faint brushed grain keeps large surfaces from looking flat.
                const float grain = 0.04f * std::sin(x * 0.9f + y * 0.13f) * std::sin(y * 1.7f);
                p = Rgba{s.r + grain, s.g + grain, s.b + grain, 1};
                continue;
            }
            // The face screen: dark glass, a frame, two eyes and a mouth.
            const float u = x / float(size), v = (y - size / 2) / float(size / 2);  // v down
            const bool frame = u < 0.04f || u > 0.96f || v < 0.07f || v > 0.93f;
            p = frame ? Rgba{b.dark.r, b.dark.g, b.dark.b, 1} : Rgba{b.screen.r, b.screen.g, b.screen.b, 1};
            // Distances in the screen's proportions (twice as wide as high).
            const float eye_r = b.big_eyes ? 0.12f : 0.1f;
            for (int e = 0; e < 2; e++) {
                const float ex = e == 0 ? 0.3f : 0.7f, ey = 0.42f;
                // The screen half is 256 x 128 pixels, so a step in v counts half as much as one
                // in u; squared, that is the 0.25. A radius of 0.1 is then 25.6 pixels both ways
                // and the eyes come out round.
                const float d = std::sqrt((u - ex) * (u - ex) + (v - ey) * (v - ey) * 0.25f);
                const float glow = std::max(0.0f, 1.0f - d / (eye_r * 1.35f));
                const float core = d < eye_r ? 1.0f : 0.0f;
                const float pupil = std::sqrt((u - ex - 0.025f) * (u - ex - 0.025f) + (v - ey + 0.06f) * (v - ey + 0.06f) * 0.25f);
                // Full strength inside the eye, then a halo at half strength that fades to nothing
                // at 1.35 radii. Big eyes also get a pupil, dimmed to a tenth and set slightly up
                // and to one side.
                const float k = std::max(core, glow * 0.5f) * (b.big_eyes && pupil < eye_r * 0.45f ? 0.1f : 1.0f);
                p.r += b.eyes.r * k;
                p.g += b.eyes.g * k;
                p.b += b.eyes.b * k;
            }
            // v grows downwards, so the middle at 0.78 lies lower than the ends at about 0.76,
            // which turns the corners up.
            const float mouth_v = 0.7f + 0.08f * std::cos((u - 0.5f) * 5.0f);  // a smile
            if (u > 0.35f && u < 0.65f && std::fabs(v - mouth_v) < 0.035f) {
                p.r += b.eyes.r * 0.8f;
                p.g += b.eyes.g * 0.8f;
                p.b += b.eyes.b * 0.8f;
            }
        }
    return c;
}

// Built in the bind pose from parts appended to one mesh. The influences must stay one list per
// position, in the same order, so whatever appends to the mesh has to extend them as well.
RobotMesh robot_mesh(const RobotBody& b) {
    const Skeleton s = skeleton(b);
    RobotMesh out;
    // A rigid part follows one joint.
    auto add = [&](Mesh3 part, int swatch_index, int joint) {
        part.set_texcoord(swatch(swatch_index));
        out.mesh.append(part);
        // Only the positions just appended lack an entry, so resize gives the joint to them and
        // leaves earlier parts alone.
        out.influences.resize(out.mesh.positions.size(), {{joint, 1.0f}});
    };

    // Pelvis and the bellows waist, which bends between pelvis and torso.
    add(make_box(Vec3{-b.pelvis_width / 2, -b.torso_depth * 0.4f, s.pelvis_bottom},
                 Vec3{b.pelvis_width / 2, b.torso_depth * 0.4f, s.pelvis_top}),
        S_ACCENT, J_HIPS);
    {
        const float r = std::min(b.torso_width, b.torso_depth) * 0.36f;
        // Reaches 2 cm into both pelvis and torso, so the waist stays covered when it bends.
        const float z0 = s.pelvis_top - 2, z1 = s.torso_bottom + 2;
        Mesh3 bellows = make_cylinder(0, 0, z0, z1, r, r * 1.05f, 12, 4, false);
        // Alternate rings pulled in: the folds.
        for (size_t i = 0; i < bellows.positions.size(); i++) {
            // Counts 13 positions to a ring, one more than the 12 sides. Changing the side count
            // means changing this number too.
            const int ring = int(i / 13);
            if (ring % 2 == 1) {
                bellows.positions[i].x *= 0.82f;
                bellows.positions[i].y *= 0.82f;
            }
        }
        bellows.set_texcoord(swatch(S_DARK));
        const size_t first = out.mesh.positions.size();
        out.mesh.append(bellows);
        for (size_t i = first; i < out.mesh.positions.size(); i++) {
            // The weight rises with height from hips to chest: a quarter of the way up, w = 0.25
            // gives hips 0.75 and chest 0.25. The ends get a single influence, so no zero weights
            // are stored.
            const float w = std::min(1.0f, std::max(0.0f, (out.mesh.positions[i].z - z0) / (z1 - z0)));
            if (w <= 0.0f)
                out.influences.push_back({{J_HIPS, 1.0f}});
            else if (w >= 1.0f)
                out.influences.push_back({{J_CHEST, 1.0f}});
            else
                out.influences.push_back({{J_HIPS, 1.0f - w}, {J_CHEST, w}});
        }
    }

    // Torso with a chest plate and a light.
    const float torso_mid = s.torso_bottom + b.torso_height / 2;
    if (b.round_torso) {
        Mesh3 egg = make_sphere(Vec3{0, 0, 0}, 1, 18, 12);
        // Scale first, while the sphere is still centred on the origin; after the move the scaling
        // would shift the torso's height too.
        scale_part(egg, Vec3{b.torso_width / 2, b.torso_depth / 2, b.torso_height / 2 * 1.08f});
        move_part(egg, Vec3{0, 0, torso_mid});
        add(egg, S_BODY, J_CHEST);
    } else {
        add(make_box(Vec3{-b.torso_width / 2, -b.torso_depth / 2, s.torso_bottom},
                     Vec3{b.torso_width / 2, b.torso_depth / 2, s.torso_bottom + b.torso_height}),
            S_BODY, J_CHEST);
    }
    const float front = b.round_torso ? b.torso_depth * 0.42f : b.torso_depth / 2;
    add(make_box(Vec3{-b.torso_width * 0.28f, -front - 2, torso_mid - b.torso_height * 0.05f},
                 Vec3{b.torso_width * 0.28f, -front + 3, torso_mid + b.torso_height * 0.3f}),
        S_EXTRA, J_CHEST);
    add(make_sphere(Vec3{0, -front - 2, torso_mid - b.torso_height * 0.2f}, b.torso_width * 0.07f, 10, 6),
        S_GLOW, J_CHEST);

    // Neck, head, face screen, ears and antenna.
    add(make_cylinder(0, 0, s.p[J_HEAD].z - 2, s.p[J_HEAD].z + b.neck + 4, b.head * 0.32f,
                      b.head * 0.28f, 10, 1, false),
        S_JOINT, J_HEAD);
    // Where the face panel and the antenna attach. The head shapes below adjust these, and the
    // box, being flatter, lowers both.
    float face_y = -b.head, head_top = s.head_centre + b.head;
    if (b.head_shape == HEAD_SPHERE) {
        add(make_sphere(Vec3{0, 0, s.head_centre}, b.head, 20, 14), S_BODY, J_HEAD);
        face_y = -b.head * 0.9f;
    } else if (b.head_shape == HEAD_BOX) {
        add(make_box(Vec3{-b.head, -b.head * 0.85f, s.head_centre - b.head * 0.8f},
                     Vec3{b.head, b.head * 0.85f, s.head_centre + b.head * 0.8f}),
            S_BODY, J_HEAD);
        face_y = -b.head * 0.85f;
        head_top = s.head_centre + b.head * 0.8f;
    } else {
        add(make_cylinder(0, 0, s.head_centre - b.head * 0.7f, s.head_centre, b.head, b.head, 20, 2, false),
            S_BODY, J_HEAD);
        Mesh3 dome = make_sphere(Vec3{0, 0, s.head_centre}, b.head, 20, 10);
        // Keep the upper half only.
        Mesh3 upper;
        upper.positions = dome.positions;
        upper.normals = dome.normals;
        upper.texcoords = dome.texcoords;
        // Relies on make_sphere listing its faces from the top down. All positions are copied so
        // the corner indices stay valid, although the lower ones are no longer used by a face.
        for (size_t f = 0; f < dome.faces.size() / 2; f++) upper.faces.push_back(dome.faces[f]);
        add(upper, S_LIGHT, J_HEAD);
        add(make_disc(0, 0, s.head_centre - b.head * 0.7f, b.head, 20), S_DARK, J_HEAD);
        Mesh3 bottom = make_disc(0, 0, 0, b.head, 20);
        bottom.transform(rotated(translation_matrix(0, 0, s.head_centre - b.head * 0.7f), 180, 1, 0, 0));
        add(bottom, S_DARK, J_HEAD);
        face_y = -b.head;
    }
    {
        const float w = b.head * (b.big_eyes ? 1.5f : 1.3f), h = b.head * (b.big_eyes ? 1.0f : 0.8f);
        // Bypasses add, which would flatten the panel to one swatch. It needs the whole lower half
        // of the atlas, v from 0 to 0.5, so its influences are extended by hand. On a dome it
        // moves down onto the cylinder part.
        Mesh3 face = make_panel(w, h, false);
        face.map_texcoords(0, 0, 1, 0.5f);
        move_part(face, Vec3{0, face_y - 0.6f, s.head_centre + (b.head_shape == HEAD_DOME ? -b.head * 0.3f : 0)});
        out.mesh.append(face);
        out.influences.resize(out.mesh.positions.size(), {{J_HEAD, 1.0f}});
    }
    const float ear_x = b.head_shape == HEAD_SPHERE ? b.head * 0.95f : b.head;
    const float ear_z = s.head_centre - (b.head_shape == HEAD_DOME ? b.head * 0.35f : 0);
    add(make_tube(Vec3{ear_x - 2, 0, ear_z}, Vec3{ear_x + 4, 0, ear_z}, b.head * 0.3f, 10), S_ACCENT, J_HEAD);
    add(make_tube(Vec3{-ear_x + 2, 0, ear_z}, Vec3{-ear_x - 4, 0, ear_z}, b.head * 0.3f, 10), S_ACCENT, J_HEAD);
    if (b.antenna > 0) {
        add(make_tube(Vec3{0, 0, head_top - 2}, Vec3{0, 0, head_top + b.antenna}, 1.2f, 6), S_JOINT, J_HEAD);
        add(make_sphere(Vec3{0, 0, head_top + b.antenna + 2}, 3, 10, 6), S_GLOW, J_HEAD);
    }

    // Arms: shoulder ball and upper arm, elbow ball, forearm and hand.
    for (int side = 0; side < 2; side++) {
        const int arm = side == 0 ? J_L_ARM : J_R_ARM;
        const Vec3 sh = s.p[arm], el = s.p[arm + 1];
        const Vec3 wrist = el - Vec3{0, 0, b.arm * 0.38f};
        add(make_sphere(sh, b.arm_radius * 1.6f, 12, 8), S_JOINT, arm);
        add(make_tube(sh, el, b.arm_radius, 10), S_LIMB, arm);
        // The ball is centred on the pivot it belongs to, so it turns in place and hides the gap
        // between upper arm and forearm. The knee works the same way.
        add(make_sphere(el, b.arm_radius * 1.2f, 10, 6), S_JOINT, arm + 1);
        add(make_tube(el, wrist, b.arm_radius * 0.9f, 10), S_LIMB, arm + 1);
        Mesh3 hand = make_sphere(wrist - Vec3{0, 0, b.arm_radius}, b.arm_radius * 1.6f, 10, 6);
        add(hand, S_ACCENT, arm + 1);
    }

    // Legs: hip ball and thigh, knee ball and shin, foot.
    for (int side = 0; side < 2; side++) {
        const int thigh = side == 0 ? J_L_THIGH : J_R_THIGH;
        const Vec3 hip = s.p[thigh], knee = s.p[thigh + 1], ankle = s.p[thigh + 2];
        add(make_sphere(hip, b.leg_radius * 1.3f, 12, 8), S_JOINT, thigh);
        add(make_tube(hip, knee, b.leg_radius, 10), S_LIMB, thigh);
        add(make_sphere(knee, b.leg_radius * 1.25f, 12, 8), S_JOINT, thigh + 1);
        add(make_tube(knee, ankle, b.leg_radius * 0.9f, 10), S_LIMB, thigh + 1);
        // Half the foot's width, at least 6 cm so thin legs still stand on something. The foot
        // reaches 65% of its length forward: for a length of 30, y runs from -19.5 to 10.5, with
        // the sole on z = 0.
        const float fw = std::max(b.leg_radius * 1.7f, 6.0f);
        add(make_box(Vec3{ankle.x - fw, -b.foot_length * 0.65f, 0},
                     Vec3{ankle.x + fw, b.foot_length * 0.35f, b.foot_height}),
            S_ACCENT, thigh + 2);
    }
    return out;
}

// mesh_node receives the skin, while the joints grow below skeleton_parent. prefix names the
// placement node, the joints and the skin, so it has to differ between robots in one document, as
// must geometry_id, because a geometry is added on each call.
void add_robot(DaeDocument& doc, DaeNode& mesh_node, DaeNode& skeleton_parent,
               const std::string& prefix, const std::string& geometry_id, const RobotBody& body,
               const RobotSkin& skin, const Gait& gait, float x, float y, float heading) {
    const Skeleton s = skeleton(body);
    RobotMesh rm = robot_mesh(body);
    doc.add_geometry(geometry_id, rm.mesh, skin.material);
    // Robots sharing a material id share one material; the first call sets it up and later ones
    // leave it alone.
    bool known = false;
    for (const DaeMaterial& m : doc.materials) known = known || m.id == skin.material;
    if (!known) {
        DaeMaterial& m = doc.add_material(skin.material);
        m.ambient = Colour{0.5f, 0.5f, 0.5f, 1};
        m.specular = Colour{0.45f, 0.45f, 0.45f, 1};
        m.shininess = 40;
        m.texture_file = skin.texture_file;
    }

    DaeSkin sk;
    sk.id = prefix + "-skin";
    sk.geometry = geometry_id;
    for (int j = 0; j < JOINT_COUNT; j++) {
        // Pushed in Joint order, since the influences refer to joints by that index. The bind pose
        // has no rotations, so the inverse is simply the negated position.
        sk.joints.push_back(prefix + "_" + kJointNames[j]);
        sk.inverse_bind.push_back(translation_matrix(-s.p[j].x, -s.p[j].y, -s.p[j].z));
    }
    sk.influences = rm.influences;
    doc.skins.push_back(sk);
    mesh_node.skin = sk.id;

    // Keys: 16 per cycle over the whole loop, the last one at its end.
    const int per_cycle = 16, keys = per_cycle * gait.cycles + 1;
    const float loop = gait.period * gait.cycles;
    std::vector<float> times;
    for (int k = 0; k < keys; k++) times.push_back(loop * k / (keys - 1));

    // Angles (degrees) of every joint's channels at time t.
    struct Pose {
        Vec3 hips_offset;
        float z[JOINT_COUNT] = {}, y[JOINT_COUNT] = {}, x[JOINT_COUNT] = {};
    };
    auto pose = [&](float t) {
        Pose p;
        const float phase = 2.0f * (float)M_PI * t / gait.period;
        // Runs one turn over the whole loop, so the head looks around once per loop rather than
        // once per cycle and still ends where it began.
        const float whole = 2.0f * (float)M_PI * t / loop;
        const float bounce = 0.5f - 0.5f * std::cos(2 * phase);  // 0..1, twice per cycle
        // Lowers the hips by what the bent legs lose in height, so the feet don't sink or float.
        // Thigh and shin each tilt half the bounce angle: 28 degrees tilts them 14, and a leg of
        // 46 loses 46 * (1 - cos 14) = 1.37 cm.
        const float drop = body.leg * (1.0f - std::cos(gait.knee_bounce * bounce * (float)M_PI / 360.0f));
        p.hips_offset = Vec3{0, 0, gait.bob * std::cos(2 * phase) - drop};
        p.z[J_HIPS] = gait.sway * std::sin(phase);
        p.x[J_HIPS] = gait.lean;
        p.y[J_CHEST] = gait.sway * 0.5f * std::sin(phase);
        // The chest inherits the hips' turn, so 1.2 times the opposite leaves the shoulders turned
        // slightly against the hips.
        p.z[J_CHEST] = -gait.sway * 1.2f * std::sin(phase);
        p.z[J_HEAD] = gait.head_turn * std::sin(whole);
        p.x[J_HEAD] = 4.0f * std::sin(2 * phase) - gait.lean * 0.5f;
        for (int side = 0; side < 2; side++) {
            const float ph = phase + (side == 0 ? 0.0f : (float)M_PI);
            const int thigh = side == 0 ? J_L_THIGH : J_R_THIGH, arm = side == 0 ? J_L_ARM : J_R_ARM;
            const float kb = gait.knee_bounce * bounce;
            // The two legs run half a cycle apart. Subtracting the lean cancels what the thigh
            // inherits from the hips, so only the upper body tilts.
            p.x[thigh] = -gait.leg_swing * std::sin(ph) - gait.lean - kb * 0.5f;
            // The knee folds only while the cosine is positive, which is when the thigh swings
            // forward, and so lifts the foot past the standing leg. The constant 4 keeps the knee
            // from locking straight.
            p.x[thigh + 1] = gait.knee_bend * std::max(0.0f, std::cos(ph)) + 4 + kb;
            // Takes back 80% of the leg's combined angle to hold the foot nearly level. Running
            // without bounce, at ph = 90 degrees: thigh -54, shin 4, foot 50 * 0.8 = 40.
            p.x[thigh + 2] = -(p.x[thigh] + p.x[thigh + 1]) * 0.8f;
            // Opposite in sign to the thigh on the same side, so arms and legs swing against each
            // other.
            p.x[arm] = gait.arm_swing * std::sin(ph);
            p.x[arm + 1] = gait.elbow + gait.elbow_swing * std::sin(ph);
            p.y[arm] = side == 0 ? -6.0f : 6.0f;
        }
        // Must come after the loop, as it overwrites the right arm's angles. Around 150 degrees
        // about y the arm points up and outwards.
        if (gait.wave > 0) {
            p.y[J_R_ARM] = gait.wave + 12 * std::sin(2 * phase);
            p.x[J_R_ARM] = 0;
            p.x[J_R_FORE] = -35 + 30 * std::sin(2 * phase);
        }
        return p;
    };

    // Which rotation channels each joint carries, in evaluation order z, y, x.
    const bool has_z[JOINT_COUNT] = {true, true, true, false, false, false, false, false, false, false, false, false, false};
    const bool has_y[JOINT_COUNT] = {false, true, false, true, false, true, false, false, false, false, false, false, false};

    // The nodes' static transforms are those of the first key, so the model stands in its starting
    // pose before any animation is applied.
    const Pose rest = pose(0);
    DaeNode& placement = skeleton_parent.add_child(prefix);
    placement.translate(x, y, 0).rotate("rotateZ", 0, 0, 1, heading);
    // Each joint's subtree is finished before its next sibling is added, so
    // the reference to a node is used only while its parent's list is still.
    std::function<void(DaeNode&, int)> build = [&](DaeNode& parent, int j) {
        DaeNode& n = parent.add_child(prefix + "_" + kJointNames[j]);
        n.joint = true;
        // Offset from the parent. Plain subtraction is enough because the bind pose has no
        // rotations.
        const Vec3 base = kJointParent[j] < 0 ? s.p[j] : s.p[j] - s.p[kJointParent[j]];
        const Vec3 t0 = j == J_HIPS ? base + rest.hips_offset : base;
        n.translate(t0.x, t0.y, t0.z);
        if (has_z[j]) n.rotate("rotateZ", 0, 0, 1, rest.z[j]);
        if (has_y[j]) n.rotate("rotateY", 0, 1, 0, rest.y[j]);
        n.rotate("rotateX", 1, 0, 0, rest.x[j]);

        // Every joint gets a translate channel with three values per key, though only the hips'
        // values change over time.
        DaeChannel translate{n.id, CHANNEL_TRANSLATE, times, {}};
        DaeChannel rz{n.id, CHANNEL_ROTATE_Z, times, {}}, ry{n.id, CHANNEL_ROTATE_Y, times, {}};
        DaeChannel rx{n.id, CHANNEL_ROTATE_X, times, {}};
        for (float t : times) {
            const Pose p = pose(t);
            const Vec3 v = j == J_HIPS ? base + p.hips_offset : base;
            translate.values.insert(translate.values.end(), {v.x, v.y, v.z});
            rz.values.push_back(p.z[j]);
            ry.values.push_back(p.y[j]);
            rx.values.push_back(p.x[j]);
        }
        doc.channels.push_back(translate);
        if (has_z[j]) doc.channels.push_back(rz);
        if (has_y[j]) doc.channels.push_back(ry);
        doc.channels.push_back(rx);
        for (int c = 0; c < JOINT_COUNT; c++)
            if (kJointParent[c] == j) build(n, c);
    };
    build(placement, J_HIPS);
}

namespace {

Colour rgb(int r, int g, int b) { return Colour{r / 255.0f, g / 255.0f, b / 255.0f, 1}; }

}  // namespace

// Fields not set here, such as foot_height and screen, stay as a new RobotBody has them; this
// holds for the other bodies too. The head is a radius, so at 60 across it is wider than the 52 cm
// torso.
RobotBody pluvo_body() {
    RobotBody b;
    b.leg = 46;
    b.leg_radius = 6;
    b.foot_length = 26;
    b.pelvis_width = 34;
    b.pelvis_height = 12;
    b.waist = 8;
    b.torso_width = 52;
    b.torso_depth = 42;
    b.torso_height = 48;
    b.round_torso = true;
    b.neck = 4;
    b.head = 30;
    b.head_shape = HEAD_SPHERE;
    b.arm = 46;
    b.arm_radius = 5;
    b.antenna = 16;
    b.big_eyes = true;
    b.body = rgb(236, 236, 230);
    b.accent = rgb(240, 130, 30);
    b.limb = rgb(150, 155, 165);
    b.joint = rgb(70, 72, 80);
    b.dark = rgb(30, 30, 36);
    b.light = rgb(255, 255, 255);
    b.glow = rgb(255, 200, 60);
    b.extra = rgb(240, 130, 30);
    b.eyes = Colour{0.35f, 0.85f, 1.0f, 1};
    return b;
}

RobotBody green_body() {
    RobotBody b;
    b.leg = 78;
    b.leg_radius = 7;
    b.torso_width = 50;
    b.torso_depth = 30;
    b.torso_height = 50;
    b.head = 19;
    b.head_shape = HEAD_BOX;
    b.arm = 64;
    b.antenna = 10;
    b.body = rgb(70, 170, 80);
    b.accent = rgb(230, 220, 60);
    b.limb = rgb(120, 125, 130);
    b.joint = rgb(50, 55, 60);
    b.dark = rgb(25, 30, 25);
    b.light = rgb(220, 240, 220);
    b.glow = rgb(120, 255, 120);
    b.extra = rgb(40, 110, 50);
    b.eyes = Colour{0.5f, 1.0f, 0.4f, 1};
    return b;
}

// The hip drop grows with leg length: a 28 degree bounce lowers this robot by 3.9 cm, but smallbot
// by only 0.9.
RobotBody highbot_body() {
    RobotBody b;
    b.leg = 130;
    b.leg_radius = 5.5f;
    b.foot_length = 32;
    b.pelvis_width = 30;
    b.torso_width = 38;
    b.torso_depth = 26;
    b.torso_height = 56;
    b.waist = 16;
    b.head = 17;
    b.head_shape = HEAD_DOME;
    b.arm = 96;
    b.arm_radius = 4.5f;
    b.antenna = 22;
    b.body = rgb(60, 90, 190);
    b.accent = rgb(200, 60, 60);
    b.limb = rgb(180, 185, 195);
    b.joint = rgb(45, 48, 60);
    b.dark = rgb(20, 22, 30);
    b.light = rgb(170, 210, 255);
    b.glow = rgb(255, 80, 80);
    b.extra = rgb(40, 60, 140);
    b.eyes = Colour{1.0f, 0.35f, 0.3f, 1};
    return b;
}

// The box head ends at 118.4 + 17.6 = 136 cm, and the antenna's ball at 153.
RobotBody smallbot_body() {
    RobotBody b;
    b.leg = 30;
    b.leg_radius = 7;
    b.foot_height = 9;
    b.foot_length = 30;
    b.pelvis_width = 44;
    b.pelvis_height = 12;
    b.waist = 6;
    b.torso_width = 62;
    b.torso_depth = 40;
    b.torso_height = 40;
    b.neck = 3;
    b.head = 22;
    b.head_shape = HEAD_BOX;
    b.arm = 40;
    b.arm_radius = 6;
    b.antenna = 12;
    b.body = rgb(235, 190, 50);
    b.accent = rgb(60, 60, 70);
    b.limb = rgb(160, 160, 150);
    b.joint = rgb(60, 60, 60);
    b.dark = rgb(30, 28, 20);
    b.light = rgb(255, 240, 200);
    b.glow = rgb(80, 200, 255);
    b.extra = rgb(200, 120, 30);
    b.eyes = Colour{1.0f, 0.85f, 0.3f, 1};
    return b;
}
