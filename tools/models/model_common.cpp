// Helpers shared by the model makers: texture and model output, materials,
// cameras, objects, robot kinds and canvas drawing.
#include <cmath>
#include <cstdio>
#include <map>

#include "models.h"

namespace {

// Files written in this run, so a shared texture is written once.
std::map<std::string, std::vector<Rgba>>& written_textures() {
    // The key is the bare file name, without the output directory. Each entry keeps a full copy of
    // the pixels for later comparison.
    static std::map<std::string, std::vector<Rgba>> files;
    return files;
}

bool same_pixels(const std::vector<Rgba>& a, const std::vector<Rgba>& b) {
    // Equal sizes are checked first, because the loop indexes both vectors by the length of `a`.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (a[i].r != b[i].r || a[i].g != b[i].g || a[i].b != b[i].b || a[i].a != b[i].a) return false;
    return true;
}

}  // namespace

// A name may be written repeatedly as long as the pixels match exactly. When two models both ask
// robot_kind for "pluvo", the second call finds pluvo_skin.tga in the map, compares it and returns
// without touching the disk.
void write_texture(const MakerContext& ctx, const std::string& file, const Canvas& canvas,
                   ImageFormat format) {
    auto found = written_textures().find(file);
    if (found != written_textures().end()) {
        if (!same_pixels(found->second, canvas.px)) maker_fail("two different pictures named %s", file.c_str());
        return;
    }
    image_write(ctx.out_dir + file, canvas, format);
    written_textures()[file] = canvas.px;
}

void write_model(const MakerContext& ctx, const std::string& file, const DaeDocument& doc) {
    dae_write(ctx.out_dir + file, doc);
    printf("%s: %d triangles, %zu geometries, %zu skins, %zu channels\n", file.c_str(),
           doc.triangle_count(), doc.geometries.size(), doc.skins.size(), doc.channels.size());
}

DaeMaterial& add_colour_material(DaeDocument& doc, const std::string& id, Colour diffuse,
                                 float shininess, Colour specular) {
    // The returned reference lets callers add what is not a parameter here, usually the emission.
    // Ambient is a third of diffuse, so a red of 0.42 gives 0.14, while alpha is kept whole.
    DaeMaterial& m = doc.add_material(id);
    m.diffuse = diffuse;
    m.ambient = Colour{diffuse.r / 3, diffuse.g / 3, diffuse.b / 3, diffuse.a};
    m.specular = specular;
    m.shininess = shininess;
    return m;
}

// Diffuse is not set here, so it stays as add_material left it; the picture is attached by file
// name and has to be written separately with write_texture.
DaeMaterial& add_texture_material(DaeDocument& doc, const std::string& id, const std::string& file,
                                  float ambient) {
    DaeMaterial& m = doc.add_material(id);
    m.ambient = Colour{ambient, ambient, ambient, 1};
    m.specular = Colour{0.2f, 0.2f, 0.2f, 1};
    m.texture_file = file;
    return m;
}

DaeNode& add_camera(DaeDocument& doc, DaeNode& parent, const std::string& node_id,
                    const std::string& camera_id, Vec3 eye, Vec3 centre, float yfov, float znear,
                    float zfar) {
    doc.cameras.push_back(DaeCamera{camera_id, yfov, znear, zfar});
    DaeNode& n = parent.add_child(node_id);
    // World up is +z. An animated camera passes the same node id to camera_flight, whose matrix
    // channel then drives this node.
    n.matrix(camera_node_matrix(eye, centre, Vec3{0, 0, 1}));
    n.camera = camera_id;
    return n;
}

DaeNode& add_object(DaeDocument& doc, DaeNode& parent, const std::string& node_id,
                    const std::string& geometry_id, const Mesh3& mesh, const std::string& material) {
    doc.add_geometry(geometry_id, mesh, material);
    DaeNode& n = parent.add_child(node_id);
    n.geometries.push_back(geometry_id);
    return n;
}

// Spreads the keys evenly from 0 to `length`, both ends included, so `keys` must be at least 2: a
// single key would divide by zero. A length of 23 periods with 47 keys puts one key every half
// period.
std::vector<float> key_times(float length, int keys) {
    std::vector<float> times;
    for (int k = 0; k < keys; k++) times.push_back(length * k / (keys - 1));
    return times;
}

DaeChannel camera_flight(const std::string& node_id, const std::vector<float>& times,
                         const std::function<Vec3(float)>& eye,
                         const std::function<Vec3(float)>& centre) {
    DaeChannel c{node_id, CHANNEL_MATRIX, times, {}};
    for (float t : times) {
        const Matrix4 m = camera_node_matrix(eye(t), centre(t), Vec3{0, 0, 1});
        // Each time adds 16 floats, in step with `times`: 33 keys give 528 values.
        c.values.insert(c.values.end(), m.m, m.m + 16);
    }
    return c;
}

RobotKind robot_kind(const MakerContext& ctx, const std::string& name) {
    RobotKind kind;
    if (name == "pluvo") {
        kind.body = pluvo_body();
        kind.skin = RobotSkin{"pluvo_skin", "pluvo_skin.tga", IMAGE_TGA};
    } else if (name == "bot_green") {
        kind.body = green_body();
        kind.skin = RobotSkin{"bot_green_skin", "bot_green_skin.tga", IMAGE_TGA};
    } else if (name == "highbot") {
        kind.body = highbot_body();
        kind.skin = RobotSkin{"highbot_skin", "highbot_skin.bmp", IMAGE_BMP};
    } else if (name == "smallbot") {
        kind.body = smallbot_body();
        kind.skin = RobotSkin{"smallbot_skin", "smallbot_skin.tga", IMAGE_TGA};
    } else {
        maker_fail("no robot kind %s", name.c_str());
    }
    // The atlas is painted from the unscaled body on every call, so repeated requests for a kind
    // give write_texture identical pixels. Callers that scale the body do so on their own copy
    // afterwards.
    write_texture(ctx, kind.skin.texture_file, robot_atlas(kind.body), kind.skin.format);
    return kind;
}

void fill(Canvas& c, Colour colour) { fill_rect(c, 0, 0, c.width, c.height, colour); }

// The right and bottom edges are exclusive, so y to y + 1 paints one row. Clamping lets a
// rectangle hang over the canvas, and an empty or reversed one paints nothing.
void fill_rect(Canvas& c, int x0, int y0, int x1, int y1, Colour colour) {
    for (int y = std::max(0, y0); y < std::min(c.height, y1); y++)
        for (int x = std::max(0, x0); x < std::min(c.width, x1); x++)
            c.blend(x, y, Rgba{colour.r, colour.g, colour.b, colour.a}, 1);
}

void draw_text(Canvas& c, FT_Face face, int pixel_size, const std::string& text, int cx,
               int baseline, Colour colour, float glow) {
    FT_Set_Pixel_Sizes(face, 0, (FT_UInt)pixel_size);
    // A first pass without a mask only measures the text. The second starts half that width left
    // of `cx`: 200 pixels centred on 256 start at 156.
    const int width = text_draw(face, text, 0, 0, 0, nullptr);
    Mask letters(c.width, c.height);
    text_draw(face, text, cx - width / 2, baseline, 0, &letters);
    // The halo goes down before the letters so that they stay crisp on top. A glow of 4 widens the
    // letters by 2 and blurs them by 4; zero skips the halo.
    if (glow > 0) {
        const Mask halo = mask_blur(mask_dilate(letters, glow * 0.5f), (int)glow, 3);
        for (int y = 0; y < c.height; y++)
            for (int x = 0; x < c.width; x++)
                c.blend(x, y, Rgba{colour.r, colour.g, colour.b, 0.7f}, halo.get(x, y));
    }
    for (int y = 0; y < c.height; y++)
        for (int x = 0; x < c.width; x++)
            c.blend(x, y, Rgba{colour.r, colour.g, colour.b, colour.a}, letters.get(x, y));
}
