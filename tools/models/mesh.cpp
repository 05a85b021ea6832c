// Polygon meshes and primitive shapes of the model maker.
#include "mesh.h"

#include <algorithm>
#include <cmath>

Vec3 operator+(Vec3 a, Vec3 b) { return Vec3{a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(Vec3 a, float s) { return Vec3{a.x * s, a.y * s, a.z * s}; }
float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(Vec3 a, Vec3 b) {
    return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float length(Vec3 a) { return std::sqrt(dot(a, a)); }
// A zero-length vector yields +z instead of dividing by zero, so degenerate faces still get a unit
// normal and make_tube gets a direction when its ends coincide.
Vec3 normalised(Vec3 a) {
    const float l = length(a);
    return l > 0 ? a * (1.0f / l) : Vec3{0, 0, 1};
}

int Mesh3::triangle_count() const {
    int count = 0;
    // A face with n corners splits into n - 2 triangles, so a quad counts as two. Faces need at
    // least three corners for the sum to hold.
    for (const std::vector<Corner>& face : faces) count += (int)face.size() - 2;
    return count;
}

// Corner indices of the other mesh are shifted by the sizes this mesh had before the insertions,
// so the sizes must be taken first. The result is the index of the first appended position,
// letting a caller find the new vertices. The other mesh must not be this one, since the face list
// grows while it is walked.
int Mesh3::append(const Mesh3& other) {
    const int dv = (int)positions.size(), dn = (int)normals.size(), dt = (int)texcoords.size();
    positions.insert(positions.end(), other.positions.begin(), other.positions.end());
    normals.insert(normals.end(), other.normals.begin(), other.normals.end());
    texcoords.insert(texcoords.end(), other.texcoords.begin(), other.texcoords.end());
    for (std::vector<Corner> face : other.faces) {
        for (Corner& c : face) {
            c.v += dv;
            c.n += dn;
            c.t += dt;
        }
        faces.push_back(face);
    }
    return dv;
}

void Mesh3::transform(const Matrix4& m) {
    for (Vec3& p : positions) {
        Vector4 q{p.x, p.y, p.z, 1};
        mat_transform_point(m, q);
        p = Vec3{q.x, q.y, q.z};
    }
    // Normals take only the upper 3x3 part of the column-major matrix, so translation leaves them
    // alone, and renormalising removes any uniform scale.
    for (Vec3& n : normals) {
        const Vec3 r{m[0] * n.x + m[4] * n.y + m[8] * n.z, m[1] * n.x + m[5] * n.y + m[9] * n.z,
                     m[2] * n.x + m[6] * n.y + m[10] * n.z};
        n = normalised(r);
    }
}

void Mesh3::map_texcoords(float u0, float v0, float u1, float v1) {
    // Treats the present coordinates as fractions of the target rectangle: u = 0.5 mapped to
    // 0.5..0.75 gives 0.625. A second call therefore works inside the result of the first, and
    // swapped bounds mirror the picture.
    for (Vec2& t : texcoords) t = Vec2{u0 + t.u * (u1 - u0), v0 + t.v * (v1 - v0)};
}

void Mesh3::set_texcoord(Vec2 t) {
    // All corners share one coordinate, so the whole mesh samples a single point of the texture.
    // The indices must be reset along with the list, or they would point past its end.
    texcoords.assign(1, t);
    for (std::vector<Corner>& face : faces)
        for (Corner& c : face) c.t = 0;
}

Vec3 Mesh3::min_corner() const {
    // An empty mesh returns this starting value, which lies above what max_corner returns for it.
    Vec3 lo{1e30f, 1e30f, 1e30f};
    for (const Vec3& p : positions)
        lo = Vec3{std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    return lo;
}

Vec3 Mesh3::max_corner() const {
    Vec3 hi{-1e30f, -1e30f, -1e30f};
    for (const Vec3& p : positions)
        hi = Vec3{std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    return hi;
}

Matrix4 translation_matrix(float x, float y, float z) {
    // Only the translation entries are set; the rest relies on a new Matrix4 being the identity.
    Matrix4 m;
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

Matrix4 rotated(const Matrix4& m, float degrees, float ax, float ay, float az) {
    Matrix4 r = m;
    mat_rotate(r, degrees, ax, ay, az);
    return r;
}

Matrix4 scaled(const Matrix4& m, float sx, float sy, float sz) {
    Matrix4 s;
    s[0] = sx;
    s[5] = sy;
    s[10] = sz;
    Matrix4 out;
    mat_multiply(m, s, out);
    return out;
}

namespace {

// A quad with one flat normal and the given texture coordinates.
void add_quad(Mesh3& mesh, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec2 ta, Vec2 tb, Vec2 tc, Vec2 td) {
    const int v = (int)mesh.positions.size(), t = (int)mesh.texcoords.size();
    const int n = (int)mesh.normals.size();
    mesh.positions.insert(mesh.positions.end(), {a, b, c, d});
    mesh.texcoords.insert(mesh.texcoords.end(), {ta, tb, tc, td});
    // The normal follows the corner order: a, b, c, d must run counter-clockwise as seen from the
    // side the quad faces. Each quad gets its own four positions, so neighbouring quads keep hard
    // edges.
    mesh.normals.push_back(normalised(cross(b - a, c - a)));
    mesh.faces.push_back({Corner{v, n, t}, Corner{v + 1, n, t + 1}, Corner{v + 2, n, t + 2},
                          Corner{v + 3, n, t + 3}});
}

// The four sides of a box between z0 and z1, u along each side from
// `u_scale`, v from `v0` to `v1`.
void add_sides(Mesh3& mesh, Vec3 lo, Vec3 hi, float z0, float z1, float u_scale_x,
               float u_scale_y, float v0, float v1) {
    // The corners run counter-clockwise seen from above, which makes each side face outwards. Even
    // sides run along x and odd ones along y, hence the alternating u scale.
    const Vec3 c[4] = {{lo.x, lo.y, 0}, {hi.x, lo.y, 0}, {hi.x, hi.y, 0}, {lo.x, hi.y, 0}};
    for (int s = 0; s < 4; s++) {
        const Vec3 p = c[s], q = c[(s + 1) % 4];
        const float u1 = (s % 2 == 0) ? u_scale_x : u_scale_y;
        add_quad(mesh, Vec3{p.x, p.y, z0}, Vec3{q.x, q.y, z0}, Vec3{q.x, q.y, z1},
                 Vec3{p.x, p.y, z1}, Vec2{0, v0}, Vec2{u1, v0}, Vec2{u1, v1}, Vec2{0, v1});
    }
}

}  // namespace

Mesh3 make_box(Vec3 lo, Vec3 hi, int floors) {
    Mesh3 mesh;
    floors = std::max(1, floors);
    for (int f = 0; f < floors; f++) {
        // The top of one floor and the bottom of the next come from the same expression, so they
        // meet exactly. Each floor repeats the full height of the texture.
        const float z0 = lo.z + (hi.z - lo.z) * f / floors;
        const float z1 = lo.z + (hi.z - lo.z) * (f + 1) / floors;
        add_sides(mesh, lo, hi, z0, z1, 1, 1, 0, 1);
    }
    add_quad(mesh, Vec3{lo.x, lo.y, hi.z}, Vec3{hi.x, lo.y, hi.z}, Vec3{hi.x, hi.y, hi.z},
             Vec3{lo.x, hi.y, hi.z}, Vec2{0, 0}, Vec2{1, 0}, Vec2{1, 1}, Vec2{0, 1});
    // The bottom lists its corners with y reversed so that its normal points down.
    add_quad(mesh, Vec3{lo.x, hi.y, lo.z}, Vec3{hi.x, hi.y, lo.z}, Vec3{hi.x, lo.y, lo.z},
             Vec3{lo.x, lo.y, lo.z}, Vec2{0, 0}, Vec2{1, 0}, Vec2{1, 1}, Vec2{0, 1});
    return mesh;
}

Mesh3 make_building(Vec3 lo, Vec3 hi, float tile_w, float floor_h, int rows, Vec2 roof) {
    Mesh3 mesh;
    // The floor count is rounded and the floors then stretched to fill the height: 10 units with a
    // floor_h of 3 give three floors of about 3.33.
    const int floors = std::max(1, (int)std::lround((hi.z - lo.z) / floor_h));
    const float ux = (hi.x - lo.x) / tile_w, uy = (hi.y - lo.y) / tile_w;
    for (int f = 0; f < floors; f++) {
        const float z0 = lo.z + (hi.z - lo.z) * f / floors;
        const float z1 = lo.z + (hi.z - lo.z) * (f + 1) / floors;
        // The texture is taken as `rows` bands stacked in v, and the floors cycle through them.
        // With four rows, floor 5 uses band 1, v from 0.25 to 0.5.
        const float v0 = float(f % rows) / rows;
        // Whole tiles only, at least one, so the pattern is not cut at a corner: a side 11 wide
        // with tile_w 4 gets 3 repeats.
        add_sides(mesh, lo, hi, z0, z1, std::round(std::max(1.0f, ux)),
                  std::round(std::max(1.0f, uy)), v0, v0 + 1.0f / rows);
    }
    // The roof samples the single texture point `roof`. No underside is made.
    add_quad(mesh, Vec3{lo.x, lo.y, hi.z}, Vec3{hi.x, lo.y, hi.z}, Vec3{hi.x, hi.y, hi.z},
             Vec3{lo.x, hi.y, hi.z}, roof, roof, roof, roof);
    return mesh;
}

Mesh3 make_sphere(Vec3 centre, float radius, int slices, int stacks, float sz) {
    Mesh3 mesh;
    for (int i = 0; i <= stacks; i++) {
        const float lat = (float)M_PI * i / stacks;  // 0 at the top pole
        // The inclusive bound repeats the first meridian at the end of each ring, so u can reach 1
        // there instead of wrapping back to 0 across the last slice.
        for (int j = 0; j <= slices; j++) {
            const float lon = 2.0f * (float)M_PI * j / slices;
            const Vec3 n{std::sin(lat) * std::cos(lon), std::sin(lat) * std::sin(lon),
                         std::cos(lat)};
            mesh.positions.push_back(
                Vec3{centre.x + radius * n.x, centre.y + radius * n.y, centre.z + radius * sz * n.z});
            // Stretching z by sz tilts the normals the opposite way: the surface normal is
            // proportional to (x, y, z / sz), here multiplied through by sz.
            mesh.normals.push_back(normalised(Vec3{n.x * sz, n.y * sz, n.z}));
            mesh.texcoords.push_back(Vec2{(float)j / slices, 1.0f - (float)i / stacks});
        }
    }
    const int row = slices + 1;
    for (int i = 0; i < stacks; i++)
        for (int j = 0; j < slices; j++) {
            // Vertex, normal and texture indices coincide, so one number serves all three. At the
            // top pole a and d are the same point and at the bottom b and c are, so those stacks
            // get triangles instead of quads with a collapsed edge.
            const int a = i * row + j, b = a + row, c = b + 1, d = a + 1;
            if (i == 0)
                mesh.faces.push_back({Corner{a, a, a}, Corner{b, b, b}, Corner{c, c, c}});
            else if (i == stacks - 1)
                mesh.faces.push_back({Corner{a, a, a}, Corner{b, b, b}, Corner{d, d, d}});
            else
                mesh.faces.push_back({Corner{a, a, a}, Corner{b, b, b}, Corner{c, c, c}, Corner{d, d, d}});
        }
    return mesh;
}

Mesh3 make_cylinder(float cx, float cy, float z0, float z1, float r0, float r1, int slices,
                    int rings, bool caps) {
    Mesh3 mesh;
    // The normal of a cone leans up when it narrows upwards: r0 = 2, r1 = 1 over a height of 2
    // gives a slope of 0.5. The lower bound avoids dividing by zero when z0 equals z1.
    const float slope = (r0 - r1) / std::max(1e-6f, z1 - z0);
    for (int i = 0; i <= rings; i++) {
        const float f = (float)i / rings;
        const float z = z0 + (z1 - z0) * f, r = r0 + (r1 - r0) * f;
        for (int j = 0; j <= slices; j++) {
            const float a = 2.0f * (float)M_PI * j / slices;
            mesh.positions.push_back(Vec3{cx + r * std::cos(a), cy + r * std::sin(a), z});
            mesh.normals.push_back(normalised(Vec3{std::cos(a), std::sin(a), slope}));
            mesh.texcoords.push_back(Vec2{(float)j / slices, f});
        }
    }
    const int row = slices + 1;
    for (int i = 0; i < rings; i++)
        for (int j = 0; j < slices; j++) {
            const int a = i * row + j, b = a + 1, c = b + row, d = a + row;
            mesh.faces.push_back({Corner{a, a, a}, Corner{b, b, b}, Corner{c, c, c}, Corner{d, d, d}});
        }
    if (caps) {
        mesh.append(make_disc(cx, cy, z1, r1, slices));
        // Built at the origin so the half turn about x flips it in place to face down, and the
        // translation then puts it at z0.
        Mesh3 bottom = make_disc(0, 0, 0, r0, slices);
        bottom.transform(rotated(translation_matrix(cx, cy, z0), 180, 1, 0, 0));
        mesh.append(bottom);
    }
    return mesh;
}

Mesh3 make_tube(Vec3 a, Vec3 b, float radius, int slices) {
    const Vec3 d = b - a;
    const float len = length(d);
    Mesh3 mesh = make_cylinder(0, 0, 0, len, radius, radius, slices, 1, true);
    // Rotate z onto the direction a -> b.
    const Vec3 dir = normalised(d);
    Matrix4 m = translation_matrix(a.x, a.y, a.z);
    // The axis is perpendicular to both z and the direction, and its length is the sine of the
    // angle between them while dir.z is the cosine, so atan2 gives the full 0 to 180 degree range.
    // For a tube along +x the axis is +y and the angle 90.
    const Vec3 axis = cross(Vec3{0, 0, 1}, dir);
    const float s = length(axis);
    // Near the z axis the cross product vanishes and gives no usable axis. A tube pointing up
    // needs no turn; one pointing down takes a half turn about x.
    if (s > 1e-6f)
        m = rotated(m, std::atan2(s, dir.z) * 180.0f / (float)M_PI, axis.x, axis.y, axis.z);
    else if (dir.z < 0)
        m = rotated(m, 180, 1, 0, 0);
    mesh.transform(m);
    return mesh;
}

Mesh3 make_panel(float w, float h, bool back) {
    Mesh3 mesh;
    const float x = w / 2, z = h / 2;
    // The front faces -y and is centred on the origin, with v rising along z.
    add_quad(mesh, Vec3{-x, 0, -z}, Vec3{x, 0, -z}, Vec3{x, 0, z}, Vec3{-x, 0, z}, Vec2{0, 0},
             Vec2{1, 0}, Vec2{1, 1}, Vec2{0, 1});
    // The back sits one hundredth of the width behind the front so that the two do not share a
    // plane. Its x order is reversed, which turns its normal to +y and keeps the picture readable
    // from behind.
    const float y = w * 0.01f;
    if (back)
        add_quad(mesh, Vec3{x, y, -z}, Vec3{-x, y, -z}, Vec3{-x, y, z}, Vec3{x, y, z}, Vec2{0, 0},
                 Vec2{1, 0}, Vec2{1, 1}, Vec2{0, 1});
    return mesh;
}

Mesh3 make_disc(float cx, float cy, float z, float radius, int slices) {
    Mesh3 mesh;
    // One normal serves the whole disc, so each corner below uses normal index 0.
    mesh.normals.push_back(Vec3{0, 0, 1});
    mesh.positions.push_back(Vec3{cx, cy, z});
    mesh.texcoords.push_back(Vec2{0.5f, 0.5f});
    for (int j = 0; j <= slices; j++) {
        const float a = 2.0f * (float)M_PI * j / slices;
        mesh.positions.push_back(Vec3{cx + radius * std::cos(a), cy + radius * std::sin(a), z});
        // The rim maps to the circle inscribed in the texture, so the picture's corners are not
        // used.
        mesh.texcoords.push_back(Vec2{0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
    }
    // Position 0 is the centre and the rim starts at 1. The rim's first point is repeated at the
    // end, so j + 2 stays in range for the last slice without wrapping.
    for (int j = 0; j < slices; j++)
        mesh.faces.push_back({Corner{0, 0, 0}, Corner{j + 1, 0, j + 1}, Corner{j + 2, 0, j + 2}});
    return mesh;
}
