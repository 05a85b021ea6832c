// The brain-wave robots: five robots dancing in a ring, facing outwards,
// each sending a ribbon (the brain waves, which carry the music's
// oscilloscope picture) up to the head of a giant wire-frame pluvo turning
// in the middle.
//
// The scene adds a radial blur of everything solid at four to six times its
// brightness, so the solid parts are authored dark: a near-black floor and
// robot skins at a fifth of their usual brightness (files of their own),
// which the blur brings back to full colour with a glow.
#include <cmath>

#include "models.h"

namespace {

// A ribbon along the quadratic curve a -> c with control point b, `width`
// wide, twisting about the curve; u runs along it, v across.
Mesh3 ribbon(Vec3 a, Vec3 b, Vec3 c, float width, float twists) {
    Mesh3 m;
    const int segments = 48;
    for (int s = 0; s <= segments; s++) {
        const float t = s / float(segments);
        const Vec3 p = a * ((1 - t) * (1 - t)) + b * (2 * (1 - t) * t) + c * (t * t);
        const Vec3 d = normalised((b - a) * (2 * (1 - t)) + (c - b) * (2 * t));
        Vec3 side = normalised(cross(d, Vec3{0, 0, 1}));
        const Vec3 up = normalised(cross(side, d));
        const float angle = twists * 2 * (float)M_PI * t;
        side = side * std::cos(angle) + up * std::sin(angle);
        const Vec3 normal = normalised(cross(side, d));
        const float half = width * 0.5f * (0.6f + 0.4f * std::sin((float)M_PI * t));
        m.positions.push_back(p - side * half);
        m.positions.push_back(p + side * half);
        m.normals.push_back(normal);
        m.texcoords.push_back(Vec2{t, 0});
        m.texcoords.push_back(Vec2{t, 1});
    }
    for (int s = 0; s < segments; s++) {
        const int i = 2 * s;
        m.faces.push_back({Corner{i, s, i}, Corner{i + 2, s + 1, i + 2}, Corner{i + 3, s + 1, i + 3},
                           Corner{i + 1, s, i + 1}});
    }
    return m;
}

// A robot kind whose atlas is dimmed to `level` of its brightness, stored
// in a file and material of its own.
RobotKind dimmed_kind(const MakerContext& ctx, const std::string& name, float level) {
    RobotKind kind = robot_kind(ctx, name);
    Canvas atlas = robot_atlas(kind.body);
    for (Rgba& p : atlas.px) {
        p.r *= level;
        p.g *= level;
        p.b *= level;
    }
    kind.skin.material += "_dim";
    kind.skin.texture_file = name + "_skin_dim.tga";
    kind.skin.format = IMAGE_TGA_RLE;
    write_texture(ctx, kind.skin.texture_file, atlas, kind.skin.format);
    return kind;
}

}  // namespace

void make_brainwaves(const MakerContext& ctx) {
    DaeDocument doc;
    const float loop = 32 * BEAT_SECONDS;
    add_colour_material(doc, "floor", Colour{0.025f, 0.025f, 0.04f, 1}, 60, Colour{0.08f, 0.08f, 0.1f, 1});
    add_object(doc, doc.root, "floor", "floor-lib", make_cylinder(0, 0, -10, 0, 520, 500, 48, 1, true), "floor");

    // The giant wire-frame pluvo, turning once per loop.
    const RobotKind pluvo = robot_kind(ctx, "pluvo");
    Mesh3 giant = robot_mesh(pluvo.body).mesh;
    giant.transform(scaled(Matrix4(), 2.2f, 2.2f, 2.2f));
    const float giant_top = giant.max_corner().z;
    add_colour_material(doc, "wire", Colour{0.4f, 0.9f, 1.0f, 1});
    DaeNode& wire = add_object(doc, doc.root, "bots_wire", "bots_wire-lib", giant, "wire");
    wire.translate(0, 0, 0).rotate("rotateZ", 0, 0, 1, 0);
    const std::vector<float> times = key_times(loop, 17);
    DaeChannel place{"bots_wire", CHANNEL_TRANSLATE, times, {}}, turn{"bots_wire", CHANNEL_ROTATE_Z, times, {}};
    for (float t : times) {
        place.values.insert(place.values.end(), {0, 0, 0});
        turn.values.push_back(360 * t / loop);
    }
    doc.channels.push_back(place);
    doc.channels.push_back(turn);

    // Five robots in a ring, and their brain waves.
    const char* const kinds[5] = {"pluvo", "bot_green", "highbot", "smallbot", "bot_green"};
    DaeMaterial& wave = add_colour_material(doc, "brainwave", Colour{0.3f, 1.0f, 0.9f, 1});
    wave.emission = Colour{0.3f, 0.8f, 0.8f, 1};
    for (int k = 0; k < 5; k++) {
        const RobotKind kind = dimmed_kind(ctx, kinds[k], 0.2f);
        // Close enough to the middle that the scene's radial blur, whose
        // streaks grow with the distance from the picture's centre, leaves
        // the robots readable instead of smearing them at its edges.
        const float a = (-90 + 72 * k) * (float)M_PI / 180, r = 240;
        const float x = r * std::cos(a), y = r * std::sin(a);
        const std::string name = "bot0" + std::to_string(k + 1);
        DaeNode& bot = doc.root.add_child(name);
        const Gait gait = k == 2 ? walk_gait(2 * BEAT_SECONDS, 16) : dance_gait(2 * BEAT_SECONDS, 16);
        add_robot(doc, bot, bot, name + "_rig", name + "-lib", kind.body, kind.skin, gait, x, y,
                  -90 + 72 * k + 90);
        const float head_top = robot_mesh(kind.body).mesh.max_corner().z;
        const Vec3 from{x * 0.95f, y * 0.95f, head_top + 15};
        const Vec3 to{x * 0.12f, y * 0.12f, giant_top - 30};
        const Vec3 via{x * 0.7f, y * 0.7f, giant_top + 120};
        const std::string wave_name = "brainwave0" + std::to_string(k + 1);
        add_object(doc, doc.root, wave_name, wave_name + "-lib", ribbon(from, via, to, 90, 0.25f), "brainwave");
    }
    add_camera(doc, doc.root, "camera01", "camera01-lib", Vec3{0, -1300, 520}, Vec3{0, 0, 220}, 45, 5, 20000);
    write_model(ctx, "bots_brainwaves.dae", doc);
}
