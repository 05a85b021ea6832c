// The opening and closing models: robots on a round stage under a big
// screen whose panels flip into view (the intro's robot and pluvo pictures,
// the credits' code, music and art boards).
#include <cmath>

#include "models.h"

namespace {

// A picture panel: a two-sided rectangle centred on its node.
Mesh3 picture_panel(float w, float h) { return make_panel(w, h, true); }

// A poster: a vertical gradient, a frame, a large word and a line below;
// with `who` (a robot kind), that robot stands on the left and the words
// move right.
Canvas poster(const MakerContext& ctx, const std::string& word, const std::string& line, Colour top,
              Colour bottom, Colour ink, const char* who = nullptr) {
    FT_Face heading = ctx.sans_bold, body = ctx.sans;
    Canvas c(512, 288);
    for (int y = 0; y < c.height; y++) {
        const float f = y / float(c.height - 1);
        fill_rect(c, 0, y, c.width, y + 1,
                  Colour{top.r + (bottom.r - top.r) * f, top.g + (bottom.g - top.g) * f,
                         top.b + (bottom.b - top.b) * f, 1});
    }
    // Scan lines, as on a screen.
    for (int y = 0; y < c.height; y += 4) fill_rect(c, 0, y, c.width, y + 1, Colour{0, 0, 0, 0.18f});
    fill_rect(c, 0, 0, c.width, 10, ink);
    fill_rect(c, 0, c.height - 10, c.width, c.height, ink);
    fill_rect(c, 0, 0, 10, c.height, ink);
    fill_rect(c, c.width - 10, 0, c.width, c.height, ink);
    int text_x = c.width / 2, size = 100;
    if (who) {
        const RobotKind kind = robot_kind(ctx, who);
        rasterise(c, robot_mesh(kind.body).mesh, robot_atlas(kind.body), -30, 14, 14, 170, c.height - 28);
        text_x = 184 + (c.width - 184) / 2;
        size = 64;
    }
    draw_text(c, heading, size, word, text_x, 165, ink, 10);
    draw_text(c, body, 30, line, text_x, 232, Colour{1, 1, 1, 1});
    return c;
}

// A credit board: the same screen look as the posters, with the role as a
// heading and the name below it large enough to read from the back of the
// stage.
Canvas credit_poster(const MakerContext& ctx, const std::string& role, const std::string& name,
                     Colour top, Colour bottom, Colour ink) {
    Canvas c(512, 288);
    for (int y = 0; y < c.height; y++) {
        const float f = y / float(c.height - 1);
        fill_rect(c, 0, y, c.width, y + 1,
                  Colour{top.r + (bottom.r - top.r) * f, top.g + (bottom.g - top.g) * f,
                         top.b + (bottom.b - top.b) * f, 1});
    }
    for (int y = 0; y < c.height; y += 4) fill_rect(c, 0, y, c.width, y + 1, Colour{0, 0, 0, 0.18f});
    fill_rect(c, 0, 0, c.width, 10, ink);
    fill_rect(c, 0, c.height - 10, c.width, c.height, ink);
    fill_rect(c, 0, 0, 10, c.height, ink);
    fill_rect(c, c.width - 10, 0, c.width, c.height, ink);
    draw_text(c, ctx.sans_bold, 84, role, c.width / 2, 118, ink, 8);
    fill_rect(c, 96, 148, c.width - 96, 152, ink);
    draw_text(c, ctx.sans_bold, 56, name, c.width / 2, 226, Colour{1, 1, 1, 1}, 3);
    return c;
}

// The round stage with lamps along its rim, under `parent`.
void add_stage(DaeDocument& doc, DaeNode& parent, const std::string& material, float radius) {
    add_colour_material(doc, material, Colour{0.28f, 0.3f, 0.38f, 1}, 60, Colour{0.6f, 0.6f, 0.6f, 1});
    Mesh3 stage = make_cylinder(0, 0, -30, 0, radius, radius * 0.97f, 48, 1, true);
    stage.append(make_cylinder(0, 0, 0, 4, radius * 0.6f, radius * 0.6f, 48, 1, true));
    parent.geometries.push_back(material + "_stage-lib");
    doc.add_geometry(material + "_stage-lib", stage, material);
    DaeMaterial& lamp = add_colour_material(doc, material + "_lamp", Colour{1, 0.8f, 0.4f, 1});
    lamp.emission = Colour{0.9f, 0.7f, 0.3f, 1};
    Mesh3 lamps;
    for (int k = 0; k < 12; k++) {
        const float a = 2 * (float)M_PI * k / 12;
        lamps.append(make_sphere(Vec3{radius * 0.9f * std::cos(a), radius * 0.9f * std::sin(a), 6}, 9, 10, 6));
    }
    add_object(doc, parent, material + "_lamps", material + "_lamps-lib", lamps, material + "_lamp");
}

// Gives the material `id` of `doc` a glow of `level` times its diffuse
// colour (or grey `level` for a textured one, which the texture tints).
void set_glow(DaeDocument& doc, const std::string& id, float level) {
    for (DaeMaterial& m : doc.materials) {
        if (m.id != id) continue;
        m.emission = m.texture_file.empty()
                         ? Colour{m.diffuse.r * level, m.diffuse.g * level, m.diffuse.b * level, 1}
                         : Colour{level, level, level, 1};
        return;
    }
    maker_fail("no material %s", id.c_str());
}

}  // namespace

void make_intro(const MakerContext& ctx) {
    DaeDocument doc;
    DaeNode& stage = doc.root.add_child("object01");
    add_stage(doc, stage, "_2___default", 420);

    const RobotKind green = robot_kind(ctx, "bot_green"), pluvo = robot_kind(ctx, "pluvo");
    DaeNode& robot = doc.root.add_child("object02");
    // At the front of the stage, near the camera, so they read large.
    add_robot(doc, robot, robot, "robot_rig", "robot-lib", green.body, green.skin,
              wave_gait(2 * BEAT_SECONDS, 8), -110, -170, 15);
    DaeNode& pluvo_node = doc.root.add_child("object03");
    add_robot(doc, pluvo_node, pluvo_node, "pluvo_rig", "pluvo-lib", pluvo.body, pluvo.skin,
              dance_gait(2 * BEAT_SECONDS, 8), 110, -170, -15);

    // The opening's light circles the stage and dips below its floor for
    // several beats at a time: a glow keeps the stage and the robots
    // readable then (the robots' colours at about half their lit
    // brightness), and the light adds highlights and shadows when it is
    // above.
    set_glow(doc, "_2___default", 0.35f);
    set_glow(doc, green.skin.material, 0.5f);
    set_glow(doc, pluvo.skin.material, 0.5f);

    // The screen above and behind the robots: its two panels share the
    // place and are shown one at a time.
    const ImageFormat robot_format = IMAGE_PNG, pluvo_format = IMAGE_TGA_RLE;
    write_texture(ctx, "robot_img.png",
                  poster(ctx, "ROBOTS", "they are coming", Colour{0.05f, 0.1f, 0.25f, 1},
                         Colour{0.0f, 0.35f, 0.45f, 1}, Colour{0.5f, 1.0f, 0.6f, 1}, "bot_green"),
                  robot_format);
    write_texture(ctx, "pluvo_img.tga",
                  poster(ctx, "PLUVO", "the smallest of them", Colour{0.3f, 0.08f, 0.05f, 1},
                         Colour{0.5f, 0.25f, 0.0f, 1}, Colour{1.0f, 0.75f, 0.3f, 1}, "pluvo"),
                  pluvo_format);
    // The panels shine like a screen, so they read wherever the light is.
    DaeMaterial& robot_mat = add_texture_material(doc, "_17___default", "robot_img.png");
    robot_mat.emission = Colour{0.55f, 0.55f, 0.55f, 1};
    DaeMaterial& pluvo_mat = add_texture_material(doc, "_11___default", "pluvo_img.tga");
    pluvo_mat.emission = Colour{0.55f, 0.55f, 0.55f, 1};
    DaeNode& screen = doc.root.add_child("object04");
    screen.translate(0, 150, 340);
    add_object(doc, screen, "robot_img", "robot_img-lib", picture_panel(384, 216), "_17___default");
    add_object(doc, screen, "pluvo_img", "pluvo_img-lib", picture_panel(384, 216), "_11___default");

    // The camera holds still: the opening shakes it in its last beat about
    // the view it has then, and an animated camera node would overwrite
    // that shaken view when the model is animated.
    // Close enough that the robots and the screen fill the picture.
    add_camera(doc, doc.root, "camera01", "camera01-lib", Vec3{0, -600, 215}, Vec3{0, 40, 215}, 45, 5, 10000);
    write_model(ctx, "intro.dae", doc);
}

void make_outro(const MakerContext& ctx) {
    DaeDocument doc;
    DaeNode& stage = doc.root.add_child("object01");
    add_stage(doc, stage, "_3___default", 480);
    // Three pillars behind the stage.
    add_colour_material(doc, "pillar", Colour{0.7f, 0.7f, 0.75f, 1}, 50);
    Mesh3 pillars;
    for (int k = -1; k <= 1; k++) pillars.append(make_cylinder(k * 300.0f, 380, 0, 520, 26, 22, 16, 1, true));
    add_object(doc, stage, "pillars", "pillars-lib", pillars, "pillar");

    const RobotKind pluvo = robot_kind(ctx, "pluvo"), small = robot_kind(ctx, "smallbot");
    DaeNode& robots = doc.root.add_child("object02");
    // At the front of the stage, out of the boards' shadow for most of the
    // light's circle and large in the picture.
    add_robot(doc, robots, robots, "pluvo_rig", "pluvo-lib", pluvo.body, pluvo.skin,
              wave_gait(2 * BEAT_SECONDS, 8), -150, -280, 20);
    DaeNode& friend_node = robots.add_child("smallbot");
    add_robot(doc, friend_node, robots, "smallbot_rig", "smallbot-lib", small.body, small.skin,
              dance_gait(2 * BEAT_SECONDS, 8), 150, -280, -20);
    // The light circles behind the boards for part of every turn: the
    // robots glow enough to keep their colours then.
    set_glow(doc, pluvo.skin.material, 0.5f);
    set_glow(doc, small.skin.material, 0.5f);

    struct Board {
        const char* node;
        const char* file;
        ImageFormat format;
        const char* word;
        const char* line;
        Colour top, bottom, ink;
    };
    const Board boards[3] = {
        {"code_img", "code.png", IMAGE_PNG, "CODE", "zentrolu", Colour{0.02f, 0.08f, 0.12f, 1},
         Colour{0.0f, 0.25f, 0.3f, 1}, Colour{0.4f, 1.0f, 0.9f, 1}},
        {"music_img", "music.tga", IMAGE_TGA_RLE, "MUSIC", "das zentrolu", Colour{0.12f, 0.03f, 0.12f, 1},
         Colour{0.35f, 0.05f, 0.3f, 1}, Colour{1.0f, 0.5f, 0.9f, 1}},
        {"art_img", "art.bmp", IMAGE_BMP, "ART", "the pluvo crew", Colour{0.12f, 0.08f, 0.02f, 1},
         Colour{0.35f, 0.25f, 0.0f, 1}, Colour{1.0f, 0.85f, 0.3f, 1}},
    };
    DaeNode& screen = doc.root.add_child("credits");
    screen.translate(0, 140, 330);
    for (const Board& b : boards) {
        write_texture(ctx, b.file, credit_poster(ctx, b.word, b.line, b.top, b.bottom, b.ink), b.format);
        const std::string material = std::string(b.node) + "_mat";
        // The boards glow like screens: readable wherever the circling light is.
        add_texture_material(doc, material, b.file, 0.3f).emission = Colour{0.8f, 0.8f, 0.8f, 1};
        add_object(doc, screen, b.node, std::string(b.node) + "-lib", picture_panel(440, 248), material);
    }

    const float loop = 16 * BEAT_SECONDS;
    add_camera(doc, doc.root, "camera01", "camera01-lib", Vec3{0, -820, 260}, Vec3{0, 40, 200}, 45, 5, 10000);
    doc.channels.push_back(camera_flight(
        "camera01", key_times(loop, 33),
        [loop](float t) {
            const float a = 2 * (float)M_PI * t / loop;
            return Vec3{-110 * std::sin(a), -820 + 50 * std::cos(a), 260 + 25 * std::cos(2 * a)};
        },
        [](float) { return Vec3{0, 40, 200}; }));
    write_model(ctx, "outro.dae", doc);
}
