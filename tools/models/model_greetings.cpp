// The greetings: two robots walk past a row of boards, each board greeting
// a crowd, while the camera tracks alongside.
#include <cmath>

#include "models.h"

namespace {

const int BOARDS = 8;
const char* const kGreetings[BOARDS] = {"GREETINGS TO", "all sceners",   "pixel pushers", "tracker heads",
                                        "shader wizards", "chip tuners", "party people",  "and you!"};

// 2 columns x 4 rows of 512 x 128 cells, cell k at column k % 2, row k / 2.
Canvas greetings_picture(const MakerContext& ctx) {
    Canvas c(1024, 512);
    fill(c, Colour{0.05f, 0.05f, 0.08f, 1});
    const Colour inks[4] = {{1, 0.9f, 0.3f, 1}, {0.4f, 0.9f, 1, 1}, {1, 0.45f, 0.75f, 1}, {0.5f, 1, 0.5f, 1}};
    for (int k = 0; k < BOARDS; k++) {
        const int x0 = (k % 2) * 512, y0 = (k / 2) * 128;
        const Colour ink = inks[k % 4];
        fill_rect(c, x0 + 4, y0 + 4, x0 + 508, y0 + 124, Colour{0.1f, 0.1f, 0.16f, 1});
        fill_rect(c, x0 + 4, y0 + 4, x0 + 508, y0 + 9, ink);
        fill_rect(c, x0 + 4, y0 + 119, x0 + 508, y0 + 124, ink);
        draw_text(c, k == 0 || k == BOARDS - 1 ? ctx.sans_bold : ctx.sans, 56, kGreetings[k], x0 + 256,
                  y0 + 84, ink, 4);
    }
    return c;
}

}  // namespace

void make_greetings(const MakerContext& ctx) {
    DaeDocument doc;
    const float period = 2 * BEAT_SECONDS, loop = 23 * period;
    const float spacing = 330, first = -spacing * (BOARDS - 1) / 2;
    const float start = first - 300, end = -first + 300;

    // The light follows the viewer from far behind and low, so the floor
    // and the wall carry a faint glow of their own to stay visible; light
    // stripes across the walkway show the camera's travel.
    add_colour_material(doc, "walkway", Colour{0.42f, 0.44f, 0.5f, 1}, 40, Colour{0.4f, 0.4f, 0.4f, 1})
        .emission = Colour{0.07f, 0.075f, 0.09f, 1};
    add_object(doc, doc.root, "walkway", "walkway-lib",
               make_box(Vec3{start - 400, -300, -20}, Vec3{end + 400, 320, 0}), "walkway");
    add_colour_material(doc, "stripes", Colour{0.7f, 0.7f, 0.75f, 1}, 30).emission =
        Colour{0.16f, 0.16f, 0.18f, 1};
    Mesh3 stripes;
    for (float x = start - 360; x < end + 400; x += 120)
        stripes.append(make_box(Vec3{x, -300, 0}, Vec3{x + 24, 120, 0.5f}));
    add_object(doc, doc.root, "stripes", "stripes-lib", stripes, "stripes");
    add_colour_material(doc, "back_wall", Colour{0.16f, 0.18f, 0.3f, 1}, 10).emission =
        Colour{0.035f, 0.04f, 0.07f, 1};
    add_object(doc, doc.root, "back_wall", "back_wall-lib",
               make_box(Vec3{start - 400, 320, 0}, Vec3{end + 400, 340, 520}), "back_wall");

    const ImageFormat format = IMAGE_JPEG;
    write_texture(ctx, "greetings.jpg", greetings_picture(ctx), format);
    // The boards glow, so their words read whatever the light does.
    add_texture_material(doc, "greetings_boards", "greetings.jpg", 0.5f).emission = Colour{0.5f, 0.5f, 0.5f, 1};
    add_colour_material(doc, "posts", Colour{0.5f, 0.5f, 0.55f, 1}, 50);
    DaeNode& boards = doc.root.add_child("boards");
    Mesh3 posts;
    for (int k = 0; k < BOARDS; k++) {
        const float x = first + k * spacing;
        Mesh3 board = make_panel(300, 75, true);
        const float u0 = (k % 2) * 0.5f, top = 1 - (k / 2) * 0.25f;
        board.map_texcoords(u0, top - 0.25f, u0 + 0.5f, top);
        board.transform(translation_matrix(x, 150, 235));
        const std::string name = "board0" + std::to_string(k + 1);
        add_object(doc, boards, name, name + "-lib", board, "greetings_boards");
        posts.append(make_cylinder(x - 110, 150, 0, 200, 5, 5, 8, 1, false));
        posts.append(make_cylinder(x + 110, 150, 0, 200, 5, 5, 8, 1, false));
    }
    add_object(doc, doc.root, "posts", "posts-lib", posts, "posts");

    // Two robots walking along the boards, the small one a step behind.
    const std::vector<float> times = key_times(loop, 2 * 23 + 1);
    const char* const kinds[2] = {"pluvo", "smallbot"};
    for (int r = 0; r < 2; r++) {
        const RobotKind kind = robot_kind(ctx, kinds[r]);
        const std::string name = std::string(kinds[r]) + "_walker";
        DaeNode& bot = doc.root.add_child(name);
        add_robot(doc, bot, bot, name + "_rig", name + "-lib", kind.body, kind.skin, walk_gait(period, 23),
                  start - 160 * r, -60 - 70 * r, 90);
        DaeChannel move{name + "_rig", CHANNEL_TRANSLATE, times, {}}, face{name + "_rig", CHANNEL_ROTATE_Z, times, {}};
        for (float t : times) {
            move.values.insert(move.values.end(), {start - 160 * r + (end - start) * t / loop, -60 - 70.0f * r, 0});
            face.values.push_back(90);
        }
        doc.channels.push_back(move);
        doc.channels.push_back(face);
        // The light follows the camera from the side of the street, so the
        // robots turn their dark side to it for much of the walk: their
        // skins glow enough to keep their colours.
        for (DaeMaterial& m : doc.materials)
            if (m.id == kind.skin.material) m.emission = Colour{0.45f, 0.45f, 0.45f, 1};
    }
    add_camera(doc, doc.root, "camera01", "camera01-lib", Vec3{start - 200, -700, 230}, Vec3{start + 100, 60, 170},
               45, 10, 10000);
    doc.channels.push_back(camera_flight(
        "camera01", key_times(loop, int(loop * 4) + 1),
        [&](float t) {
            const float x = start + (end - start) * t / loop;
            return Vec3{x - 220 + 60 * std::sin(t * 0.5f), -640 + 40 * std::cos(t * 0.3f), 220};
        },
        [&](float t) { return Vec3{start + (end - start) * t / loop + 60, 60, 160}; }));
    write_model(ctx, "greetings.dae", doc);
}
