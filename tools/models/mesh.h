// Polygon meshes for the model maker: positions, normals and texture
// coordinates with separate index lists per corner (as COLLADA stores them),
// and the primitive shapes the production's models are built from.
//
// World space is z-up. Faces are triangles or quads, counter-clockwise seen
// from outside; a quad (a, b, c, d) is the triangles (a, b, c) (a, c, d),
// which is how the loader cuts a polygon too.
#pragma once

#include <vector>

#include "util/matrix/matrix.h"

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

Vec3 operator+(Vec3 a, Vec3 b);
Vec3 operator-(Vec3 a, Vec3 b);
Vec3 operator*(Vec3 a, float s);
float dot(Vec3 a, Vec3 b);
Vec3 cross(Vec3 a, Vec3 b);
Vec3 normalised(Vec3 a);
float length(Vec3 a);

struct Vec2 {
    float u = 0, v = 0;
};

// One corner of a face: indices into positions, normals and texcoords.
struct Corner {
    int v = 0, n = 0, t = 0;
};

struct Mesh3 {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> texcoords;  // (u, v), v = 0 at the bottom of the picture
    std::vector<std::vector<Corner>> faces;  // 3 or 4 corners each

    int triangle_count() const;
    // Appends `other`, moving its indices past this mesh's entries. Returns
    // the index of other's first position here.
    int append(const Mesh3& other);
    // Positions as points, normals as directions (by the matrix's upper
    // 3 x 3 block, renormalised; the matrices used here are rotations with
    // uniform scale).
    void transform(const Matrix4& m);
    // Every texture coordinate mapped into the rectangle (u0, v0)-(u1, v1).
    void map_texcoords(float u0, float v0, float u1, float v1);
    // Every texture coordinate replaced by one point (a solid colour swatch).
    void set_texcoord(Vec2 t);
    Vec3 min_corner() const;
    Vec3 max_corner() const;
};

// A matrix that moves by (x, y, z).
Matrix4 translation_matrix(float x, float y, float z);
// m with a rotation about the axis appended (m·R), degrees.
Matrix4 rotated(const Matrix4& m, float degrees, float ax, float ay, float az);
// m with a scale appended (m·S).
Matrix4 scaled(const Matrix4& m, float sx, float sy, float sz);

// Box from `lo` to `hi`, flat faces; each side's texture coordinates span
// 0..1 (scale them with map_texcoords). `floors` > 1 cuts the four sides
// into that many horizontal bands, so a height wipe can reveal them floor by
// floor; each band's v spans 0..1 again, so a texture of one floor repeats.
Mesh3 make_box(Vec3 lo, Vec3 hi, int floors = 1);
// Box whose sides are cut into floors of about `floor_h` world units; u
// counts texture tiles of `tile_w` along each side, and floor f takes the
// band (f mod rows) / rows .. (f mod rows + 1) / rows of v, so a texture of
// `rows` floors repeats upwards. The roof is mapped to the point `roof`.
Mesh3 make_building(Vec3 lo, Vec3 hi, float tile_w, float floor_h, int rows, Vec2 roof);
// Sphere of `radius` around `centre`, smooth, with `slices` around z and
// `stacks` from pole to pole; (u, v) from longitude and latitude. sz scales
// it along z (an egg or a lens).
Mesh3 make_sphere(Vec3 centre, float radius, int slices, int stacks, float sz = 1);
// Cylinder along z from `z0` to `z1` around (cx, cy); radius r0 at the
// bottom, r1 at the top, `rings` bands, smooth sides, flat caps when `caps`.
Mesh3 make_cylinder(float cx, float cy, float z0, float z1, float r0, float r1, int slices,
                    int rings, bool caps);
// Cylinder between two points (a capsule's middle), flat caps.
Mesh3 make_tube(Vec3 a, Vec3 b, float radius, int slices);
// Flat rectangle in the xz plane facing -y, centred on the origin, width w
// and height h, texture 0..1 across it (v = 0 at the bottom edge); `back`
// adds the reverse side, reading the right way round from behind, set back
// by 1% of the width so the two never fight over depth.
Mesh3 make_panel(float w, float h, bool back);
// Flat disc in the plane z = `z` facing up.
Mesh3 make_disc(float cx, float cy, float z, float radius, int slices);
