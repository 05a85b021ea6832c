// The cast presentation's portrait strips (data/pluvos/bots1.png to
// bots5.png): each model of the presentation drawn by a small software
// rasteriser, seen from the front left, lit from the upper left, with its
// name below. The strip is added onto the picture, so the black background
// adds nothing and the model shines through.
#include <algorithm>
#include <cmath>

#include "models.h"

namespace {

// Draws textured meshes into 256 x 512 pictures in plain software. make_portraits picks each mesh,
// texture, name and ink; portrait clears a canvas, gives the upper 432 rows to rasterise, then
// puts a coloured rule and the name in the rows below. rasterise turns a copy of the mesh, fits it
// to its box and fills triangles through a depth buffer, taking texel colours from sample.
const int PORTRAIT_W = 256, PORTRAIT_H = 512, LABEL_H = 80;

// Samples the texture at (u, v) with repeat wrapping, v = 0 at the bottom.
Rgba sample(const Canvas& texture, float u, float v) {
    // Takes the nearest texel, with no filtering. Subtracting the floor wraps negatives too: u =
    // -0.25 becomes 0.75. Exactly 1 wraps to 0, and the min catches values that round up to the
    // full width.
    u -= std::floor(u);
    v -= std::floor(v);
    const int x = std::min(texture.width - 1, int(u * texture.width));
    const int y = std::min(texture.height - 1, int((1 - v) * texture.height));
    return texture.px[size_t(y) * texture.width + x];
}

}  // namespace

// The viewer looks along +y, so a smaller y is nearer. The box only decides scale and centre;
// clipping is against the whole canvas. The depth buffer lives for one call, so a second mesh on
// the same canvas covers the first wherever they overlap.
void rasterise(Canvas& c, const Mesh3& mesh, const Canvas& texture, float yaw, int box_x, int box_y,
               int box_w, int box_h) {
    Matrix4 turn = rotated(Matrix4(), yaw, 0, 0, 1);
    turn = rotated(turn, -12, 1, 0, 0);  // seen a little from above
    Mesh3 m = mesh;
    m.transform(turn);
    const Vec3 lo = m.min_corner(), hi = m.max_corner();
    const float room_w = box_w * 0.86f, room_h = box_h * 0.9f;
    // The tighter direction decides, which keeps the proportions. In a 256 x 432 box a turned mesh
    // 100 wide and 200 high gets min(220.16 / 100, 388.8 / 200) = 1.944, so the height is the
    // limit.
    const float scale = std::min(room_w / (hi.x - lo.x), room_h / (hi.z - lo.z));
    const float cx = (lo.x + hi.x) / 2, cz = (lo.z + hi.z) / 2;
    auto screen = [&](Vec3 p) {
        return Vec3{box_x + box_w / 2 + (p.x - cx) * scale, box_y + box_h / 2 - (p.z - cz) * scale, p.y};
    };
    std::vector<float> depth(size_t(c.width) * c.height, 1e30f);
    const Vec3 light = normalised(Vec3{-0.5f, -0.7f, 0.6f});
    // Fans a polygon from its first corner, a quad giving (0, 1, 2) and (0, 2, 3); this holds for
    // convex faces.
    for (const std::vector<Corner>& face : m.faces)
        for (size_t k = 1; k + 1 < face.size(); k++) {
            const Corner corners[3] = {face[0], face[k], face[k + 1]};
            Vec3 s[3], w[3];
            Vec2 t[3];
            for (int i = 0; i < 3; i++) {
                w[i] = m.positions[corners[i].v];
                s[i] = screen(w[i]);
                t[i] = m.texcoords.empty() ? Vec2{} : m.texcoords[corners[i].t];
            }
            const Vec3 n = normalised(cross(w[1] - w[0], w[2] - w[0]));
            if (n.y > 0.05f) continue;  // facing away from the viewer
            // Key light and a rim on the edges turning away.
            const float shade = 0.25f + 0.75f * std::max(0.0f, dot(n, light)) + 0.1f * std::pow(1 + n.y, 3.0f);
            // Twice the signed area. Its sign cancels in the weights below, so either screen
            // winding works; values near zero are dropped because the weights divide by it.
            const float area = (s[1].x - s[0].x) * (s[2].y - s[0].y) - (s[2].x - s[0].x) * (s[1].y - s[0].y);
            if (std::fabs(area) < 1e-6f) continue;
            const int x0 = std::max(0, (int)std::floor(std::min({s[0].x, s[1].x, s[2].x})));
            const int x1 = std::min(c.width - 1, (int)std::ceil(std::max({s[0].x, s[1].x, s[2].x})));
            const int y0 = std::max(0, (int)std::floor(std::min({s[0].y, s[1].y, s[2].y})));
            const int y1 = std::min(c.height - 1, (int)std::ceil(std::max({s[0].y, s[1].y, s[2].y})));
            for (int y = y0; y <= y1; y++)
                for (int x = x0; x <= x1; x++) {
                    const float px = x + 0.5f, py = y + 0.5f;
                    // A weight is the area opposite its corner over the whole, and a negative one
                    // means the pixel centre lies outside. The projection is parallel, so depth
                    // and texture coordinates blend linearly without perspective correction.
                    const float b0 = ((s[1].x - px) * (s[2].y - py) - (s[2].x - px) * (s[1].y - py)) / area;
                    const float b1 = ((s[2].x - px) * (s[0].y - py) - (s[0].x - px) * (s[2].y - py)) / area;
                    const float b2 = 1 - b0 - b1;
                    if (b0 < 0 || b1 < 0 || b2 < 0) continue;
                    const float z = b0 * s[0].z + b1 * s[1].z + b2 * s[2].z;
                    float& d = depth[size_t(y) * c.width + x];
                    if (z >= d) continue;
                    d = z;
                    const Rgba colour = sample(texture, b0 * t[0].u + b1 * t[1].u + b2 * t[2].u,
                                               b0 * t[0].v + b1 * t[1].v + b2 * t[2].v);
                    c.at(x, y) = Rgba{colour.r * shade, colour.g * shade, colour.b * shade, 1};
                }
        }
}

namespace {

Canvas portrait(const MakerContext& ctx, const Mesh3& mesh, const Canvas& texture, const std::string& name,
                Colour ink) {
    Canvas c(PORTRAIT_W, PORTRAIT_H);
    fill(c, Colour{0, 0, 0, 1});
    rasterise(c, mesh, texture, -28, 0, 0, PORTRAIT_W, PORTRAIT_H - LABEL_H);
    fill_rect(c, 24, PORTRAIT_H - LABEL_H + 6, PORTRAIT_W - 24, PORTRAIT_H - LABEL_H + 9, ink);
    draw_text(c, ctx.sans_bold, 34, name, PORTRAIT_W / 2, PORTRAIT_H - 26, ink, 4);
    return c;
}

}  // namespace

void make_portraits(const MakerContext& ctx) {
    struct Cast {
        const char* kind;
        const char* name;
        Colour ink;
    };
    const Cast cast[4] = {{"pluvo", "PLUVO", {1, 0.6f, 0.2f, 1}},
                          {"bot_green", "GREEN BOT", {0.5f, 1, 0.4f, 1}},
                          {"highbot", "HIGHBOT", {0.5f, 0.7f, 1, 1}},
                          {"smallbot", "SMALLBOT", {1, 0.85f, 0.3f, 1}}};
    for (int k = 0; k < 4; k++) {
        const RobotKind kind = robot_kind(ctx, cast[k].kind);
        // robot_mesh gives the bind pose, so the robots stand with straight limbs. cast[0] becomes
        // bots1.png, and the loft takes number 5 after the loop.
        write_texture(ctx, "bots" + std::to_string(k + 1) + ".png",
                      portrait(ctx, robot_mesh(kind.body).mesh, robot_atlas(kind.body), cast[k].name, cast[k].ink),
                      IMAGE_PNG);
    }
    write_texture(ctx, "bots5.png", portrait(ctx, loft_mesh(), loft_facade(), "THE LOFT", Colour{1, 0.5f, 0.4f, 1}),
                  IMAGE_PNG);
}
