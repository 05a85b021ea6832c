// The production's model files and the helpers their makers share.
//
// Every maker writes one COLLADA file (and the textures it references) into
// the output folder. Units are centimetres, z is up; the robots' motions
// are timed to the soundtrack's 130 beats per minute.
#pragma once

#include <functional>
#include <string>

#include "dae_document.h"
#include "image_files.h"
#include "robots.h"

// Seconds per beat of the soundtrack.
const float BEAT_SECONDS = 60.0f / 130.0f;

// What the makers need besides the output folder.
struct MakerContext {
    std::string out_dir;   // ends with "/"
    FT_Face sans_bold;     // headings
    FT_Face sans;          // body text
};

// Writes a texture file once per run (files shared by several models are
// drawn again only to check nothing differs).
void write_texture(const MakerContext& ctx, const std::string& file, const Canvas& canvas,
                   ImageFormat format);
// Writes the document into the output folder and prints its size.
void write_model(const MakerContext& ctx, const std::string& file, const DaeDocument& doc);

// A material of one colour (ambient a third of the diffuse colour).
DaeMaterial& add_colour_material(DaeDocument& doc, const std::string& id, Colour diffuse,
                                 float shininess = 20, Colour specular = Colour{0.3f, 0.3f, 0.3f, 1});
// A material with a diffuse texture (the loader makes its diffuse colour
// twice the ambient one).
DaeMaterial& add_texture_material(DaeDocument& doc, const std::string& id, const std::string& file,
                                  float ambient = 0.5f);
// A camera and the node `node_id` below `parent` that places it at `eye`
// looking at `centre` with z up. Returns the node.
DaeNode& add_camera(DaeDocument& doc, DaeNode& parent, const std::string& node_id,
                    const std::string& camera_id, Vec3 eye, Vec3 centre, float yfov, float znear,
                    float zfar);
// A node below `parent` instancing a new geometry.
DaeNode& add_object(DaeDocument& doc, DaeNode& parent, const std::string& node_id,
                    const std::string& geometry_id, const Mesh3& mesh, const std::string& material);
// Key times 0, step, 2 step ... up to and including `length`.
std::vector<float> key_times(float length, int keys);
// A matrix channel of a camera node following eye(t) and centre(t).
DaeChannel camera_flight(const std::string& node_id, const std::vector<float>& times,
                         const std::function<Vec3(float)>& eye,
                         const std::function<Vec3(float)>& centre);

// The robot kinds with their atlas textures (written when first used).
struct RobotKind {
    RobotBody body;
    RobotSkin skin;
};
RobotKind robot_kind(const MakerContext& ctx, const std::string& name);

// Canvas helpers for the texture pictures.
void fill(Canvas& c, Colour colour);
void fill_rect(Canvas& c, int x0, int y0, int x1, int y1, Colour colour);
// Text centred on (cx, baseline) at `pixel_size`, in `colour`, with a soft
// glow of `glow` pixels when not 0.
void draw_text(Canvas& c, FT_Face face, int pixel_size, const std::string& text, int cx,
               int baseline, Colour colour, float glow = 0);

// The business party's loft: its facade texture (one floor, repeating) and
// its mesh (one material, walls cut into floors).
Canvas loft_facade();
Mesh3 loft_mesh();

void make_pluvo_walk(const MakerContext& ctx);
void make_bot_green_run(const MakerContext& ctx);
void make_highbot_walk(const MakerContext& ctx);
void make_smallbot_walk(const MakerContext& ctx);
void make_businessparty(const MakerContext& ctx);
void make_intro(const MakerContext& ctx);
void make_outro(const MakerContext& ctx);
void make_city(const MakerContext& ctx);
void make_citycams(const MakerContext& ctx);
void make_brainwaves(const MakerContext& ctx);
void make_greetings(const MakerContext& ctx);
// Draws `mesh` (textured by `texture`, v = 0 at its bottom) into the box
// (x, y, w, h) of the canvas: turned by `yaw` degrees about z and seen a
// little from above, orthographic, fitted into the box, with a depth buffer
// and flat shading from the upper left.
void rasterise(Canvas& c, const Mesh3& mesh, const Canvas& texture, float yaw, int box_x, int box_y,
               int box_w, int box_h);
// The presentation's portrait strips bots1.png to bots5.png.
void make_portraits(const MakerContext& ctx);
