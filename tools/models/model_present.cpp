// The five models the cast presentation shows in turn: four robots walking
// or running in place on a small platform, and the business party with its
// loft building.
#include <cmath>

#include "models.h"

namespace {

// `body` with every length times `k`.
RobotBody scaled_body(RobotBody b, float k) {
    for (float* length : {&b.leg, &b.leg_radius, &b.foot_height, &b.foot_length, &b.pelvis_width,
                          &b.pelvis_height, &b.waist, &b.torso_width, &b.torso_depth, &b.torso_height,
                          &b.neck, &b.head, &b.arm, &b.arm_radius, &b.antenna})
        *length *= k;
    return b;
}

// One robot of `kind` on a round platform, facing the camera; the mesh node
// `mesh_node`, the geometry `geometry_id`. `scale` enlarges the robot's
// proportions (and with them its platform and camera) by that factor.
//
// The presentation's light circles each robot against its camera, so the
// robot is lit from behind for part of every turn: its skin and platform
// glow a little to stay readable then.
void make_robot_file(const MakerContext& ctx, const std::string& file, const std::string& kind_name,
                     const std::string& mesh_node, const std::string& geometry_id, Gait gait,
                     Colour platform, float scale = 1) {
    DaeDocument doc;
    const RobotKind kind = robot_kind(ctx, kind_name);
    const RobotBody body = scaled_body(kind.body, scale);
    gait.bob *= scale;
    DaeNode& robot = doc.root.add_child(mesh_node);
    add_robot(doc, robot, robot, mesh_node + "_rig", geometry_id, body, kind.skin, gait, 0, 0, 0);
    for (DaeMaterial& m : doc.materials)
        if (m.id == kind.skin.material) m.emission = Colour{0.3f, 0.3f, 0.3f, 1};

    const RobotMesh rm = robot_mesh(body);
    const float height = rm.mesh.max_corner().z;
    // Hardly wider than the robot's stride: the presentation places its
    // camera by the model's size, so a small platform keeps the robot large
    // in the picture.
    const float radius = height * 0.27f;
    DaeMaterial& floor = add_colour_material(doc, "platform", platform, 40);
    floor.emission = Colour{platform.r * 0.3f, platform.g * 0.3f, platform.b * 0.3f, 1};
    add_object(doc, doc.root, mesh_node + "_platform", mesh_node + "_platform-lib",
               make_cylinder(0, 0, -6 * scale, 0, radius, radius * 0.96f, 32, 1, true), "platform");
    add_camera(doc, doc.root, "camera01", "camera01-lib",
               Vec3{height * 0.9f, -height * 2.2f, height * 0.8f}, Vec3{0, 0, height * 0.5f}, 40,
               height * 0.02f, height * 40);
    write_model(ctx, file, doc);
}

}  // namespace

void make_pluvo_walk(const MakerContext& ctx) {
    make_robot_file(ctx, "pluvo_walk.dae", "pluvo", "pluvo", "pluvo-lib", walk_gait(2 * BEAT_SECONDS, 4),
                    Colour{0.25f, 0.3f, 0.4f, 1});
}

void make_bot_green_run(const MakerContext& ctx) {
    make_robot_file(ctx, "bot_green_run.dae", "bot_green", "bot_green", "bot_green-lib",
                    run_gait(1.5f * BEAT_SECONDS, 6), Colour{0.3f, 0.3f, 0.3f, 1});
}

void make_highbot_walk(const MakerContext& ctx) {
    make_robot_file(ctx, "highbot_walk.dae", "highbot", "highbot", "highbot-lib",
                    walk_gait(3 * BEAT_SECONDS, 3), Colour{0.35f, 0.25f, 0.25f, 1});
}

void make_smallbot_walk(const MakerContext& ctx) {
    Gait gait = walk_gait(1.5f * BEAT_SECONDS, 6);
    gait.leg_swing = 30;
    gait.sway = 8;
    // The presentation moves this model's master node 100 units off the
    // point its camera circles; at eight times the size that is a small
    // sway instead of a robot swinging out of the picture.
    make_robot_file(ctx, "smallbot_walk.dae", "smallbot", "smallbot01", "smallbot01-lib", gait,
                    Colour{0.25f, 0.35f, 0.3f, 1}, 8);
}

namespace {

const int LOFT_FLOORS = 6;
const float LOFT_FLOOR_HEIGHT = 320, LOFT_W = 1800, LOFT_D = 1100;

}  // namespace

// The loft's facade: one floor of brick with three tall factory windows;
// the roof takes the brick of the band below the windows.
Canvas loft_facade() {
    Canvas c(512, 256);
    for (int y = 0; y < c.height; y++)
        for (int x = 0; x < c.width; x++) {
            const int row = y / 8, shift = (row % 2) * 12;
            const bool mortar = y % 8 == 0 || (x + shift) % 24 == 0;
            const float n = 0.06f * std::sin(x * 12.9898f + y * 78.233f);
            Rgba brick{0.55f + n, 0.24f + n * 0.5f, 0.16f, 1};
            if (mortar) brick = Rgba{0.7f, 0.68f, 0.62f, 1};
            c.at(x, y) = brick;
        }
    // Three windows across the tile, top row first: frame, panes, glass.
    for (int w = 0; w < 3; w++) {
        const int x0 = 14 + w * 124, x1 = x0 + 100;
        fill_rect(c, x0, 40, x1, 210, Colour{0.15f, 0.15f, 0.17f, 1});
        for (int py = 0; py < 4; py++)
            for (int px = 0; px < 3; px++) {
                const int gx = x0 + 5 + px * 31, gy = 45 + py * 41;
                const float lit = ((w + px + py) % 4 == 0) ? 0.5f : 0.0f;
                fill_rect(c, gx, gy, gx + 27, gy + 37,
                          Colour{0.35f + lit, 0.45f + lit * 0.8f, 0.55f + lit * 0.2f, 1});
            }
        fill_rect(c, x0 - 4, 210, x1 + 4, 222, Colour{0.6f, 0.58f, 0.55f, 1});
    }
    return c;
}

// The loft: walls cut into floors (so the height wipe reveals them one by
// one), windows from the facade texture, a roof edge, a water tower and a
// rooftop stair house, all in one geometry with one material.
Mesh3 loft_mesh() {
    Mesh3 loft;
    const float h = LOFT_FLOORS * LOFT_FLOOR_HEIGHT;
    const Vec2 roof{0.5f, 0.05f};
    Mesh3 walls = make_box(Vec3{-LOFT_W / 2, -LOFT_D / 2, 0}, Vec3{LOFT_W / 2, LOFT_D / 2, h}, LOFT_FLOORS);
    // The box gives each floor band of a side u, v in 0..1: u is stretched
    // to the wall's length in tiles of three windows (the texture repeats).
    for (size_t f = 0; f < walls.faces.size(); f++) {
        const bool top_or_bottom = f >= walls.faces.size() - 2;
        if (top_or_bottom) {
            for (Corner& corner : walls.faces[f]) walls.texcoords[corner.t] = roof;
            continue;
        }
        const int side = int(f % 4);
        const float tiles = std::round((side % 2 == 0 ? LOFT_W : LOFT_D) / 420.0f);
        for (Corner& corner : walls.faces[f]) {
            Vec2& t = walls.texcoords[corner.t];
            t = Vec2{t.u * tiles, t.v};
        }
    }
    loft.append(walls);
    // Roof edge.
    Mesh3 edge = make_box(Vec3{-LOFT_W / 2 - 20, -LOFT_D / 2 - 20, h}, Vec3{LOFT_W / 2 + 20, LOFT_D / 2 + 20, h + 40});
    edge.set_texcoord(roof);
    loft.append(edge);
    // Stair house and water tower on the roof.
    Mesh3 stairs = make_box(Vec3{-700, -200, h + 40}, Vec3{-400, 200, h + 300});
    stairs.set_texcoord(Vec2{0.2f, 0.1f});
    loft.append(stairs);
    Mesh3 tank = make_cylinder(450, 150, h + 260, h + 520, 150, 150, 16, 2, true);
    tank.set_texcoord(Vec2{0.9f, 0.2f});
    loft.append(tank);
    Mesh3 tank_roof = make_cylinder(450, 150, h + 520, h + 600, 160, 10, 16, 1, false);
    tank_roof.set_texcoord(roof);
    loft.append(tank_roof);
    for (int leg = 0; leg < 4; leg++) {
        const float a = (float)M_PI * 0.5f * leg + 0.785f;
        Mesh3 post = make_tube(Vec3{450 + 120 * std::cos(a), 150 + 120 * std::sin(a), h + 40},
                               Vec3{450 + 120 * std::cos(a), 150 + 120 * std::sin(a), h + 260}, 10, 6);
        post.set_texcoord(roof);
        loft.append(post);
    }
    return loft;
}


void make_businessparty(const MakerContext& ctx) {
    DaeDocument doc;
    const ImageFormat format = IMAGE_JPEG;
    write_texture(ctx, "loft_facade.jpg", loft_facade(), format);
    add_texture_material(doc, "loft_brick", "loft_facade.jpg", 0.35f);
    add_object(doc, doc.root, "loft03", "loft03-lib", loft_mesh(), "loft_brick");

    // The party on the terrace in front of the loft: a floor, tables, two
    // business robots chatting, lanterns.
    add_colour_material(doc, "terrace", Colour{0.45f, 0.42f, 0.38f, 1});
    add_object(doc, doc.root, "terrace", "terrace-lib",
               make_box(Vec3{-LOFT_W / 2 - 200, -LOFT_D / 2 - 900, -10}, Vec3{LOFT_W / 2 + 200, -LOFT_D / 2, 0}),
               "terrace");
    add_colour_material(doc, "table", Colour{0.9f, 0.9f, 0.92f, 1}, 60);
    DaeNode& tables = doc.root.add_child("tables");
    for (int t = 0; t < 3; t++) {
        const float x = -500 + 500 * t, y = -LOFT_D / 2 - 450;
        Mesh3 table = make_cylinder(x, y, 90, 96, 70, 70, 20, 1, true);
        table.append(make_cylinder(x, y, 0, 90, 8, 8, 8, 1, false));
        add_object(doc, tables, "table0" + std::to_string(t + 1), "table0" + std::to_string(t + 1) + "-lib",
                   table, "table");
    }
    const RobotKind green = robot_kind(ctx, "bot_green"), small = robot_kind(ctx, "smallbot");
    DaeNode& guest1 = doc.root.add_child("guest01");
    add_robot(doc, guest1, guest1, "guest01_rig", "guest01-lib", green.body, green.skin,
              wave_gait(2 * BEAT_SECONDS, 4), -260, -LOFT_D / 2 - 450, -70);
    DaeNode& guest2 = doc.root.add_child("guest02");
    add_robot(doc, guest2, guest2, "guest02_rig", "guest02-lib", small.body, small.skin,
              dance_gait(2 * BEAT_SECONDS, 4), 260, -LOFT_D / 2 - 450, 70);

    // Four lamps: the presentation keeps the first and drops the rest.
    const Vec3 lamp[4] = {{-1400, -2200, 2600}, {1200, -900, 700}, {-900, -900, 700}, {0, -1500, 300}};
    const Colour colours[4] = {{1, 0.95f, 0.85f, 1}, {1, 0.6f, 0.3f, 1}, {0.4f, 0.6f, 1, 1}, {1, 0.3f, 0.6f, 1}};
    for (int k = 0; k < 4; k++) {
        const std::string id = "lamp0" + std::to_string(k + 1);
        doc.lights.push_back(DaeLight{id + "-lib", LIGHT_POINT, colours[k], 1, 0, 0});
        DaeNode& n = doc.root.add_child(id);
        n.translate(lamp[k].x, lamp[k].y, lamp[k].z);
        n.light = id + "-lib";
    }
    add_camera(doc, doc.root, "camera01", "camera01-lib", Vec3{2600, -4600, 1500}, Vec3{0, 0, 900}, 45, 20,
               40000);
    write_model(ctx, "businessparty.dae", doc);
}
