// The city that rises one building per beat, its illuminated signs, the
// dot-matrix logo hanging above it, and the two camera flights over it.
//
// The city is a 6 x 6 grid of lots (1000 units square, 400-unit streets);
// the four central lots are a plaza under the logo. The 29 buildings come
// first in the geometry list, ordered ring by ring from the centre out, so
// the city grows from its middle; the three lots left over are parks.
#include <algorithm>
#include <cmath>

#include "models.h"

namespace {

const float LOT_PITCH = 1400, LOT_SIZE = 1000;
const int GRID = 6;
// High enough that the tallest towers and their signs stay below it.
const float LOGO_HEIGHT = 4500;
// How much of the flights' turn around the city the logo follows.
const float LOGO_FOLLOW = 0.65f;

// The flights' angle around the city (degrees; 0 looks from -y, the logo's
// front, positive towards +x) at the fraction f of each flight.
float flight_angle_1(float f) { return -115 + 230 * f; }
float flight_angle_2(float f) { return -70 + 95 * f; }

// A deterministic generator for the buildings' sizes (a 32-bit LCG).
struct Random {
    unsigned state;
    float next() {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / 16777216.0f;
    }
};

struct Lot {
    int i, j;
    float x, y;
    float ring, angle;
};

std::vector<Lot> outer_lots() {
    std::vector<Lot> lots;
    for (int i = 0; i < GRID; i++)
        for (int j = 0; j < GRID; j++) {
            const float fx = i - 2.5f, fy = j - 2.5f;
            if (std::fabs(fx) < 1 && std::fabs(fy) < 1) continue;  // the plaza
            lots.push_back(Lot{i, j, fx * LOT_PITCH, fy * LOT_PITCH, fx * fx + fy * fy, std::atan2(fy, fx)});
        }
    std::stable_sort(lots.begin(), lots.end(), [](const Lot& a, const Lot& b) {
        return a.ring != b.ring ? a.ring < b.ring : a.angle < b.angle;
    });
    return lots;
}

// Window textures: 4 windows across, 4 floors up, some windows lit.
Canvas facade(Colour wall, Colour glass, Colour lit, int style, unsigned seed) {
    Canvas c(256, 256);
    fill(c, wall);
    Random random{seed};
    for (int row = 0; row < 4; row++)
        for (int col = 0; col < 4; col++) {
            const int x0 = col * 64, y0 = row * 64;
            const bool on = random.next() < 0.3f;
            const Colour g = on ? lit : glass;
            if (style == 0) {  // glass tower: wide panes, thin mullions
                fill_rect(c, x0 + 3, y0 + 6, x0 + 61, y0 + 60, g);
                fill_rect(c, x0 + 31, y0 + 6, x0 + 33, y0 + 60, wall);
            } else if (style == 1) {  // office: a band of windows
                fill_rect(c, x0, y0 + 20, x0 + 64, y0 + 50, g);
                fill_rect(c, x0 + 62, y0 + 20, x0 + 64, y0 + 50, wall);
            } else {  // brick block: small square windows with sills
                fill_rect(c, x0 + 16, y0 + 14, x0 + 48, y0 + 48, g);
                fill_rect(c, x0 + 12, y0 + 48, x0 + 52, y0 + 53, Colour{0.75f, 0.72f, 0.68f, 1});
            }
        }
    // A little noise so the walls are not flat.
    for (int y = 0; y < c.height; y++)
        for (int x = 0; x < c.width; x++) {
            Rgba& p = c.at(x, y);
            const float n = 0.03f * std::sin(x * 3.1f + y * 7.7f) * std::cos(y * 2.3f - x * 0.7f);
            p.r += n;
            p.g += n;
            p.b += n;
        }
    return c;
}

// One tile of the ground per lot: asphalt, dashed centre lines at the tile
// edges (the middle of the streets), a sidewalk and the lot's paving.
Canvas street_tile() {
    Canvas c(512, 512);
    const int lot0 = int(512 * (1 - LOT_SIZE / LOT_PITCH) / 2), lot1 = 512 - lot0;
    for (int y = 0; y < 512; y++)
        for (int x = 0; x < 512; x++) {
            const float n = 0.025f * std::sin(x * 12.99f + y * 78.23f) * std::sin(x * 0.37f + y * 5.1f);
            Rgba p{0.16f + n, 0.16f + n, 0.17f + n, 1};
            const bool in_lot = x >= lot0 && x < lot1 && y >= lot0 && y < lot1;
            const bool kerb = x >= lot0 - 14 && x < lot1 + 14 && y >= lot0 - 14 && y < lot1 + 14;
            if (kerb) p = Rgba{0.55f + n, 0.55f + n, 0.53f + n, 1};
            if (in_lot) p = Rgba{0.38f + n, 0.37f + n, 0.35f + n, 1};
            const bool dash_x = (y < 3 || y >= 509) && (x / 24) % 2 == 0 && !kerb;
            const bool dash_y = (x < 3 || x >= 509) && (y / 24) % 2 == 0 && !kerb;
            if (dash_x || dash_y) p = Rgba{0.9f, 0.8f, 0.3f, 1};
            c.at(x, y) = p;
        }
    return c;
}

// The signs: four neon boards, one per quarter of the picture (top first).
Canvas signs(const MakerContext& ctx) {
    Canvas c(512, 512);
    fill(c, Colour{0.03f, 0.02f, 0.05f, 1});
    const char* const words[4] = {"PLUVOS", "ROBO MART", "ZENTROLU", "BOT CAFE"};
    const Colour inks[4] = {{1, 0.3f, 0.7f, 1}, {0.3f, 0.9f, 1, 1}, {1, 0.85f, 0.2f, 1}, {0.4f, 1, 0.4f, 1}};
    for (int r = 0; r < 4; r++) {
        const int y0 = r * 128;
        fill_rect(c, 6, y0 + 6, 506, y0 + 12, inks[r]);
        fill_rect(c, 6, y0 + 116, 506, y0 + 122, inks[r]);
        fill_rect(c, 6, y0 + 6, 12, y0 + 122, inks[r]);
        fill_rect(c, 500, y0 + 6, 506, y0 + 122, inks[r]);
        draw_text(c, ctx.sans_bold, 72, words[r], 256, y0 + 90, inks[r], 6);
    }
    return c;
}

// The logo's letters, 5 x 7 dots each, top row first.
const char* const kLogoGlyphs[6][7] = {
    {"11110", "10001", "10001", "11110", "10000", "10000", "10000"},  // P
    {"10000", "10000", "10000", "10000", "10000", "10000", "11111"},  // L
    {"10001", "10001", "10001", "10001", "10001", "10001", "01110"},  // U
    {"10001", "10001", "10001", "10001", "10001", "01010", "00100"},  // V
    {"01110", "10001", "10001", "10001", "10001", "10001", "01110"},  // O
    {"01111", "10000", "10000", "01110", "00001", "00001", "11110"},  // S
};

// The logo: one cube per dot, in the xz plane, centred on the origin, on
// both faces of a thin board so that it reads from the front (-y) and from
// the back (+y, the letters mirrored in x), and a thin frame of beams
// around it with cables up to the sky.
Mesh3 logo_mesh() {
    Mesh3 logo;
    const float dot = 110, cube = 80, board = 12;
    const float width = (6 * 6 - 1) * dot, height = 7 * dot;
    for (int l = 0; l < 6; l++)
        for (int r = 0; r < 7; r++)
            for (int k = 0; k < 5; k++) {
                if (kLogoGlyphs[l][r][k] != '1') continue;
                const float x = -width / 2 + (l * 6 + k + 0.5f) * dot, z = height / 2 - (r + 0.5f) * dot;
                for (int side = -1; side <= 1; side += 2) {
                    const float sx = side * -x;  // the back face shows the letters mirrored
                    const float y0 = side < 0 ? -board / 2 - cube * 0.6f : board / 2;
                    logo.append(make_box(Vec3{sx - cube / 2, y0, z - cube / 2},
                                         Vec3{sx + cube / 2, y0 + cube * 0.6f, z + cube / 2}));
                }
            }
    const float fx = width / 2 + 100, fz = height / 2 + 100;
    const Vec3 corners[4] = {{-fx, 0, -fz}, {fx, 0, -fz}, {fx, 0, fz}, {-fx, 0, fz}};
    for (int k = 0; k < 4; k++) logo.append(make_tube(corners[k], corners[(k + 1) % 4], 14, 6));
    // Cables up to the sky.
    logo.append(make_tube(Vec3{-fx * 0.8f, 0, fz}, Vec3{-fx * 0.8f, 0, fz + 3000}, 6, 4));
    logo.append(make_tube(Vec3{fx * 0.8f, 0, fz}, Vec3{fx * 0.8f, 0, fz + 3000}, 6, 4));
    logo.set_texcoord(Vec2{0.5f, 0.5f});
    return logo;
}

// The dark board between the logo's two faces, inside its frame.
Mesh3 logo_board_mesh() {
    const float dot = 110, board = 12;
    const float fx = (6 * 6 - 1) * dot / 2 + 100, fz = 7 * dot / 2 + 100;
    Mesh3 b = make_box(Vec3{-fx, -board / 2, -fz}, Vec3{fx, board / 2, fz});
    b.set_texcoord(Vec2{0.5f, 0.5f});
    return b;
}

Mesh3 tree(float x, float y, float h) {
    Mesh3 t = make_cylinder(x, y, 0, h * 0.45f, h * 0.05f, h * 0.04f, 8, 1, false);
    t.set_texcoord(Vec2{0.1f, 0.1f});
    Mesh3 crown = make_sphere(Vec3{x, y, h * 0.65f}, h * 0.33f, 10, 7, 1.2f);
    crown.set_texcoord(Vec2{0.9f, 0.9f});
    t.append(crown);
    return t;
}

}  // namespace

void make_city(const MakerContext& ctx) {
    DaeDocument doc;
    struct Style {
        const char* material;
        const char* file;
        ImageFormat format;
        Canvas picture;
    };
    const Style styles[3] = {
        {"facade_glass", "facade_glass.bmp", IMAGE_BMP,
         facade(Colour{0.25f, 0.3f, 0.35f, 1}, Colour{0.1f, 0.2f, 0.35f, 1}, Colour{0.9f, 0.85f, 0.55f, 1}, 0, 7)},
        {"facade_office", "facade_office.tga", IMAGE_TGA,
         facade(Colour{0.72f, 0.7f, 0.65f, 1}, Colour{0.12f, 0.15f, 0.2f, 1}, Colour{1.0f, 0.9f, 0.6f, 1}, 1, 11)},
        {"facade_brick", "facade_brick.png", IMAGE_PNG,
         facade(Colour{0.5f, 0.27f, 0.2f, 1}, Colour{0.1f, 0.12f, 0.15f, 1}, Colour{1.0f, 0.8f, 0.45f, 1}, 2, 23)},
    };
    for (const Style& s : styles) {
        write_texture(ctx, s.file, s.picture, s.format);
        add_texture_material(doc, s.material, s.file, 0.45f);
    }

    // The buildings, taller towards the middle.
    Random random{2024};
    const std::vector<Lot> lots = outer_lots();
    DaeNode& buildings = doc.root.add_child("buildings");
    struct Roof {
        Vec3 lo, hi;
        float angle;
    };
    std::vector<Roof> roofs;
    for (int b = 0; b < 29; b++) {
        const Lot& lot = lots[b];
        const float near = 1.0f - std::min(1.0f, (lot.ring - 2.5f) / 8.0f);
        const float height = 400 + near * near * 2400 + random.next() * 700;
        const float w = LOT_SIZE * (0.6f + 0.3f * random.next()), d = LOT_SIZE * (0.6f + 0.3f * random.next());
        const Style& style = styles[b % 3];
        const Vec3 lo{lot.x - w / 2, lot.y - d / 2, 0}, hi{lot.x + w / 2, lot.y + d / 2, height};
        Mesh3 mesh = make_building(lo, hi, 220, 160, 4, Vec2{0.02f, 0.02f});
        // A machine room on the roof of the taller ones.
        if (height > 1200) {
            Mesh3 top = make_box(Vec3{lot.x - w * 0.25f, lot.y - d * 0.2f, height},
                                 Vec3{lot.x + w * 0.15f, lot.y + d * 0.25f, height + 140});
            top.set_texcoord(Vec2{0.02f, 0.02f});
            mesh.append(top);
        }
        for (Vec2& t : mesh.texcoords) t.v = t.v;
        char name[32];
        snprintf(name, sizeof(name), "building%02d", b + 1);
        add_object(doc, buildings, name, std::string(name) + "-lib", mesh, style.material);
        roofs.push_back(Roof{lo, hi, lot.angle});
    }

    // Ground, parks and plaza.
    write_texture(ctx, "street.jpg", street_tile(), IMAGE_JPEG);
    add_texture_material(doc, "street", "street.jpg", 0.4f);
    {
        Mesh3 ground;
        const int tiles = GRID + 2;
        const float half = tiles * LOT_PITCH / 2;
        for (int i = 0; i < tiles; i++)
            for (int j = 0; j < tiles; j++) {
                Mesh3 quad = make_panel(LOT_PITCH, LOT_PITCH, false);
                quad.transform(rotated(translation_matrix(-half + (i + 0.5f) * LOT_PITCH, -half + (j + 0.5f) * LOT_PITCH, 0), -90, 1, 0, 0));
                ground.append(quad);
            }
        add_object(doc, doc.root, "ground", "ground-lib", ground, "street");
    }
    add_colour_material(doc, "park", Colour{0.25f, 0.55f, 0.2f, 1}, 10, Colour{0.05f, 0.05f, 0.05f, 1});
    Mesh3 parks;
    for (size_t p = 29; p < lots.size(); p++) {
        Mesh3 lawn = make_box(Vec3{lots[p].x - LOT_SIZE / 2, lots[p].y - LOT_SIZE / 2, 0},
                              Vec3{lots[p].x + LOT_SIZE / 2, lots[p].y + LOT_SIZE / 2, 8});
        for (int k = 0; k < 4; k++)
            lawn.append(tree(lots[p].x + (k % 2 ? 250.0f : -250.0f), lots[p].y + (k / 2 ? 250.0f : -250.0f), 380 + 60 * k));
        parks.append(lawn);
    }
    {
        // The plaza: lawn rings around a fountain.
        const float r = LOT_PITCH * 0.9f;
        Mesh3 plaza = make_cylinder(0, 0, 0, 10, r, r, 40, 1, true);
        for (int k = 0; k < 8; k++) {
            const float a = 2 * (float)M_PI * k / 8;
            plaza.append(tree(r * 0.8f * std::cos(a), r * 0.8f * std::sin(a), 420));
        }
        parks.append(plaza);
    }
    add_object(doc, doc.root, "parks", "parks-lib", parks, "park");
    add_colour_material(doc, "fountain", Colour{0.7f, 0.75f, 0.8f, 1}, 80, Colour{0.8f, 0.8f, 0.8f, 1});
    Mesh3 fountain = make_cylinder(0, 0, 10, 70, 300, 300, 32, 1, true);
    fountain.append(make_cylinder(0, 0, 70, 260, 40, 20, 16, 1, true));
    add_object(doc, doc.root, "fountain", "fountain-lib", fountain, "fountain");

    // Signs on the roofs of every other building, facing away from the
    // centre, on two posts; they light up once the city stands.
    write_texture(ctx, "signs.tga", signs(ctx), IMAGE_TGA_RLE);
    DaeMaterial& sign_material = add_texture_material(doc, "_16___default", "signs.tga", 0.5f);
    sign_material.emission = Colour{0.3f, 0.3f, 0.3f, 1};
    Mesh3 boards;
    for (size_t b = 0; b < roofs.size(); b += 2) {
        const Roof& roof = roofs[b];
        const int row = int(b / 2) % 4;
        // Wider than the roof, as rooftop billboards are, so that the words
        // read from the flights' distance.
        const float w = std::min(roof.hi.x - roof.lo.x, roof.hi.y - roof.lo.y) * 1.3f, h = w / 4;
        Mesh3 board = make_panel(w, h, true);
        board.map_texcoords(0, 1 - (row + 1) / 4.0f, 1, 1 - row / 4.0f);
        for (int k = -1; k <= 1; k += 2) {
            Mesh3 post = make_box(Vec3{k * w * 0.35f - 8, -8, -h / 2 - 120}, Vec3{k * w * 0.35f + 8, 8, -h / 2});
            post.set_texcoord(Vec2{0.5f, 0.99f});
            board.append(post);
        }
        // Face outwards: the panel faces -y; turn it to the lot's direction.
        const float heading = roof.angle * 180.0f / (float)M_PI + 90;
        const Vec3 c{(roof.lo.x + roof.hi.x) / 2, (roof.lo.y + roof.hi.y) / 2, roof.hi.z + h / 2 + 120};
        board.transform(rotated(translation_matrix(c.x, c.y, c.z), heading, 0, 0, 1));
        boards.append(board);
    }
    add_object(doc, doc.root, "signs_illu", "signs_illu-lib", boards, "_16___default");

    // The logo above the plaza turns with the camera flights, most of the
    // way: the flights circle the city, and a logo that stood still would
    // be seen edge-on where a flight passes its side. It keeps some of the
    // turn so the flights still read as moving around it (its back face
    // reads too). The model's clock starts with the scene at beat 20; the
    // flights run at half a unit per beat (flight_angle_1/2).
    // The dots are a mid steel blue, so the blue emission the scene gives
    // them towards the end reads as a glow.
    DaeMaterial& logo_material = add_colour_material(doc, "_17___default", Colour{0.5f, 0.55f, 0.65f, 1}, 90,
                                                     Colour{1, 1, 1, 1});
    logo_material.ambient = Colour{0.2f, 0.22f, 0.26f, 1};
    add_colour_material(doc, "logo_board", Colour{0.04f, 0.04f, 0.06f, 1}, 30, Colour{0.2f, 0.2f, 0.25f, 1});
    DaeNode& logo = add_object(doc, doc.root, "logo_wire", "logo_wire-lib", logo_mesh(), "_17___default");
    doc.add_geometry("logo_board-lib", logo_board_mesh(), "logo_board");
    logo.geometries.push_back("logo_board-lib");
    logo.translate(0, 0, LOGO_HEIGHT).rotate("rotateZ", 0, 0, 1, 0);
    // Keys every half beat over the scene's 128 beats: the first flight's
    // 48 beats, the pause (where the logo swings round to meet the second
    // flight, unseen) and the second flight's 40.
    const float scene_seconds = 128 * BEAT_SECONDS;
    const std::vector<float> times = key_times(scene_seconds, 257);
    DaeChannel place{"logo_wire", CHANNEL_TRANSLATE, times, {}}, turn{"logo_wire", CHANNEL_ROTATE_Z, times, {}};
    for (float t : times) {
        const float beat = t / BEAT_SECONDS;
        float angle;
        if (beat <= 48) {
            angle = flight_angle_1(beat / 48);
        } else if (beat < 88) {
            const float f = (beat - 48) / 40;
            angle = flight_angle_1(1) + (flight_angle_2(0) - flight_angle_1(1)) * f * f * (3 - 2 * f);
        } else {
            angle = flight_angle_2((beat - 88) / 40);
        }
        place.values.insert(place.values.end(), {0, 0, LOGO_HEIGHT});
        turn.values.push_back(LOGO_FOLLOW * angle);
    }
    doc.channels.push_back(place);
    doc.channels.push_back(turn);

    // One warm light over the city (the scene moves it with the camera).
    doc.lights.push_back(DaeLight{"city_light-lib", LIGHT_POINT, Colour{1, 0.95f, 0.85f, 1}, 1, 0, 0});
    DaeNode& lamp = doc.root.add_child("city_light");
    lamp.translate(3000, -4000, 7000);
    lamp.light = "city_light-lib";
    write_model(ctx, "city_logo_lights.dae", doc);
}

namespace {

// A Catmull-Rom curve through points spaced evenly over [0, 1].
Vec3 spline(const std::vector<Vec3>& p, float f) {
    const int n = (int)p.size() - 1;
    const float x = std::min(1.0f, std::max(0.0f, f)) * n;
    const int i = std::min(n - 1, (int)x);
    const float t = x - i;
    const Vec3 p0 = p[std::max(0, i - 1)], p1 = p[i], p2 = p[i + 1], p3 = p[std::min(n, i + 2)];
    const float t2 = t * t, t3 = t2 * t;
    return (p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 +
            (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) *
           0.5f;
}

void flight_file(const MakerContext& ctx, const std::string& name, float length,
                 const std::vector<Vec3>& eyes, const std::vector<Vec3>& targets) {
    DaeDocument doc;
    add_camera(doc, doc.root, name, name + "-lib", eyes[0], targets[0], 50, 100, 500000);
    doc.channels.push_back(camera_flight(
        name, key_times(length, int(length * 4) + 1),
        [&](float t) { return spline(eyes, t / length); }, [&](float t) { return spline(targets, t / length); }));
    write_model(ctx, name + ".dae", doc);
}

}  // namespace

void make_citycams(const MakerContext& ctx) {
    // First flight (24 s, beats 20 to 68): from high above, once around the
    // growing city, coming down and closer, the logo kept in the picture.
    std::vector<Vec3> eyes1, targets1;
    for (int k = 0; k <= 8; k++) {
        const float f = k / 8.0f, a = flight_angle_1(f) * (float)M_PI / 180;
        const float r = 9500 - 3000 * f, h = 7500 - 4500 * f;
        eyes1.push_back(Vec3{r * std::sin(a), -r * std::cos(a), h});
        targets1.push_back(Vec3{0, 0, 1000 + 1700 * f});
    }
    flight_file(ctx, "citycam1", 24, eyes1, targets1);
    // Second flight (20 s, beats 108 to 148): a slow arc in front of the
    // city at the height of its towers, rising and closing in on the logo,
    // which stays in the middle of the picture for its glow.
    std::vector<Vec3> eyes2, targets2;
    for (int k = 0; k <= 8; k++) {
        const float f = k / 8.0f, a = flight_angle_2(f) * (float)M_PI / 180;
        const float r = 8600 - 2400 * f, h = 1900 + 1900 * f;
        eyes2.push_back(Vec3{r * std::sin(a), -r * std::cos(a), h});
        targets2.push_back(Vec3{0, 0, 3100 + 1300 * f});
    }
    flight_file(ctx, "citycam2", 20, eyes2, targets2);
}
