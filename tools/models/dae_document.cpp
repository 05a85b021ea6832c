// Writing a COLLADA 1.4 document in the exporter style the loader reads.
#include "dae_document.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>

// Takes printf-style arguments and exits with status 1. Callers rely on it not returning: the
// checks below have no recovery path after it.
void maker_fail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    fprintf(stderr, "pluvos-make-models: ");
    vfprintf(stderr, format, args);
    fprintf(stderr, "\n");
    va_end(args);
    exit(1);
}

// Returns the stored child rather than a copy, so the caller can go on filling it in place.
DaeNode& DaeNode::add_child(const std::string& child_id) {
    children.push_back(DaeNode());
    children.back().id = child_id;
    return children.back();
}

// Returns the node for chaining. The order of the calls matters: write_node emits the transforms
// in this order, and COLLADA composes them in document order. The sid is the one channel_sid gives
// for translation channels.
DaeNode& DaeNode::translate(float x, float y, float z) {
    transforms.push_back(DaeTransform{TRANSFORM_TRANSLATE, "translate", {x, y, z}});
    return *this;
}

// The values are the axis followed by the angle in degrees. For a rotation that a channel
// animates, pass the sid that channel_sid returns, such as "rotateX", or the channel's target
// finds no element.
DaeNode& DaeNode::rotate(const char* sid, float ax, float ay, float az, float degrees) {
    transforms.push_back(DaeTransform{TRANSFORM_ROTATE, sid, {ax, ay, az, degrees}});
    return *this;
}

// Unlike the translate and matrix sids, "scale" is not among those channel_sid returns, so no
// channel written here targets it.
DaeNode& DaeNode::scale(float x, float y, float z) {
    transforms.push_back(DaeTransform{TRANSFORM_SCALE, "scale", {x, y, z}});
    return *this;
}

// Keeps the 16 floats in their column-major storage order; write_node transposes them when it
// writes the element.
DaeNode& DaeNode::matrix(const Matrix4& m) {
    transforms.push_back(DaeTransform{TRANSFORM_MATRIX, "matrix", std::vector<float>(m.m, m.m + 16)});
    return *this;
}

// The id does more than name the material: write_materials derives the effect's id from it by
// adding "-fx", and bind_material uses it as both symbol and target.
DaeMaterial& DaeDocument::add_material(const std::string& id) {
    materials.push_back(DaeMaterial());
    materials.back().id = id;
    return materials.back();
}

// Nothing is checked here. A mesh without faces is only rejected by write_geometry, when the
// document is written.
DaeGeometry& DaeDocument::add_geometry(const std::string& id, const Mesh3& mesh,
                                       const std::string& material) {
    geometries.push_back(DaeGeometry{id, mesh, material, false});
    return geometries.back();
}

// Counts each stored geometry once, however many nodes instance it.
int DaeDocument::triangle_count() const {
    int count = 0;
    for (const DaeGeometry& g : geometries) count += g.mesh.triangle_count();
    return count;
}

// The view matrix takes world coordinates to the camera, whereas a scene node places the camera in
// the world, so the node needs the inverse.
Matrix4 camera_node_matrix(Vec3 eye, Vec3 centre, Vec3 up) {
    Matrix4 view, node;
    mat_look_at(view, eye.x, eye.y, eye.z, centre.x, centre.y, centre.z, up.x, up.y, up.z);
    mat_inverse(view, node);
    return node;
}

namespace {

// The document text, built in memory and written at once.
struct Writer {
    std::string text;
    // Nesting level, two spaces each. Every open() needs its close(), or all later lines are
    // indented wrongly.
    int depth = 0;

    void line(const std::string& s) {
        text.append(size_t(2 * depth), ' ');
        text += s;
        text += '\n';
    }
    // Deepens only after writing the tag, while close() steps back before writing, so both tags of
    // an element line up. The caller passes both tags in full; nothing checks that they match.
    void open(const std::string& s) {
        line(s);
        depth++;
    }
    void close(const std::string& s) {
        depth--;
        line(s);
    }
};

// Six significant digits; values that small are zero (no "-0", no
// exponents from rounding noise).
std::string num(float x) {
    // For example -0.0000004 becomes "0" instead of "-4e-07". Larger small values keep their
    // exponent: 0.00002 is written as "2e-05".
    if (std::fabs(x) < 1e-6f) return "0";
    // The longest results, such as "-1.23457e+38", fit easily.
    char buffer[32];
    snprintf(buffer, sizeof(buffer), "%.6g", (double)x);
    return buffer;
}

// The separator goes before every value but the first, so there is no trailing space and an empty
// list gives an empty string.
std::string join(const std::vector<float>& values) {
    std::string s;
    for (size_t i = 0; i < values.size(); i++) {
        if (i) s += ' ';
        s += num(values[i]);
    }
    return s;
}

// Indices and counts need their own overload to stay exact: through num(), 1234567 would lose
// digits and become "1.23457e+06".
std::string join(const std::vector<int>& values) {
    std::string s;
    for (size_t i = 0; i < values.size(); i++) {
        if (i) s += ' ';
        s += std::to_string(values[i]);
    }
    return s;
}

// Writes four components, as effect colours need. Light colours have three, so
// write_cameras_and_lights builds them itself.
std::string colour(const Colour& c) {
    return num(c.r) + " " + num(c.g) + " " + num(c.b) + " " + num(c.a);
}

// Row-major text of a column-major matrix.
std::vector<float> rows(const float* m) {
    // The element at row r, column c is read from m[4 * c + r]. The x translation, stored at index
    // 12, therefore comes out at index 3, the end of the first row.
    std::vector<float> out;
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) out.push_back(m[4 * c + r]);
    return out;
}

// Used for the image element as well as for the effect's surface and sampler, so the references
// agree: "metal.png" is "metal_png" in all of them.
std::string image_id(const std::string& file) {
    std::string id = file;
    for (char& c : id)
        if (c == '.') c = '_';
    return id;
}

// A float source with its accessor; `params` name the components.
void float_source(Writer& w, const std::string& id, const std::vector<float>& values,
                  const std::vector<std::string>& params, const char* type = "float") {
    // A float4x4 parameter covers 16 floats by itself; otherwise each parameter is one float. So
    // 32 floats of TRANSFORM make 2 elements of stride 16, and 12 floats of X, Y, Z make 4 of
    // stride 3. The number of values must be a multiple of the stride, since the division below
    // drops a remainder.
    const size_t stride = std::string(type) == "float4x4" ? 16 : params.size();
    w.open("<source id=\"" + id + "\">");
    // This count is in single floats, while the accessor's count below is in whole elements.
    w.line("<float_array id=\"" + id + "-array\" count=\"" + std::to_string(values.size()) + "\">" +
           join(values) + "</float_array>");
    w.open("<technique_common>");
    w.open("<accessor source=\"#" + id + "-array\" count=\"" + std::to_string(values.size() / stride) +
           "\" stride=\"" + std::to_string(stride) + "\">");
    for (const std::string& p : params) w.line("<param name=\"" + p + "\" type=\"" + type + "\"/>");
    w.close("</accessor>");
    w.close("</technique_common>");
    w.close("</source>");
}

// The name counterpart of float_source, with one name per element. Names are separated by spaces,
// so a name containing a space would be read as two and no longer fit the count.
void name_source(Writer& w, const std::string& id, const std::vector<std::string>& names,
                 const char* param) {
    std::string text;
    for (size_t i = 0; i < names.size(); i++) text += (i ? " " : "") + names[i];
    w.open("<source id=\"" + id + "\">");
    w.line("<Name_array id=\"" + id + "-array\" count=\"" + std::to_string(names.size()) + "\">" +
           text + "</Name_array>");
    w.open("<technique_common>");
    w.open("<accessor source=\"#" + id + "-array\" count=\"" + std::to_string(names.size()) +
           "\" stride=\"1\">");
    w.line(std::string("<param name=\"") + param + "\" type=\"name\"/>");
    w.close("</accessor>");
    w.close("</technique_common>");
    w.close("</source>");
}

// Empty libraries are left out altogether, because the COLLADA schema wants at least one entry in
// each library element.
void write_cameras_and_lights(Writer& w, const DaeDocument& doc) {
    if (!doc.cameras.empty()) {
        w.open("<library_cameras>");
        for (const DaeCamera& c : doc.cameras) {
            w.open("<camera id=\"" + c.id + "\" name=\"" + c.id + "\">");
            w.open("<optics>");
            w.open("<technique_common>");
            w.open("<perspective>");
            w.line("<yfov>" + num(c.yfov) + "</yfov>");
            w.line("<znear>" + num(c.znear) + "</znear>");
            w.line("<zfar>" + num(c.zfar) + "</zfar>");
            w.close("</perspective>");
            w.close("</technique_common>");
            w.close("</optics>");
            w.close("</camera>");
        }
        w.close("</library_cameras>");
    }
    if (!doc.lights.empty()) {
        w.open("<library_lights>");
        for (const DaeLight& l : doc.lights) {
            // Indexed by the light's kind, so the order must follow the enum's values, and a new
            // kind needs an entry here.
            static const char* const kinds[] = {"point", "directional", "ambient"};
            const std::string kind = kinds[l.kind];
            w.open("<light id=\"" + l.id + "\" name=\"" + l.id + "\">");
            w.open("<technique_common>");
            w.open("<" + kind + ">");
            w.line("<color>" + num(l.colour.r) + " " + num(l.colour.g) + " " + num(l.colour.b) +
                   "</color>");
            // Only point lights among these kinds have attenuation in COLLADA; directional and
            // ambient elements hold just the colour.
            if (l.kind == LIGHT_POINT) {
                w.line("<constant_attenuation>" + num(l.constant_attenuation) + "</constant_attenuation>");
                w.line("<linear_attenuation>" + num(l.linear_attenuation) + "</linear_attenuation>");
                w.line("<quadratic_attenuation>" + num(l.quadratic_attenuation) +
                       "</quadratic_attenuation>");
            }
            w.close("</" + kind + ">");
            w.close("</technique_common>");
            w.close("</light>");
        }
        w.close("</library_lights>");
    }
}

// Writes images, materials and effects, which refer to each other by id: a material points to its
// "-fx" effect, and a textured effect to its image.
void write_materials(Writer& w, const DaeDocument& doc) {
    if (doc.materials.empty()) return;
    std::vector<std::string> files;
    for (const DaeMaterial& m : doc.materials)
        if (!m.texture_file.empty()) {
            bool known = false;
            // Materials that share a texture file must yield a single image element, since ids
            // have to be unique. The linear search also keeps the files in order of first use, so
            // the output order is stable.
            for (const std::string& f : files) known = known || f == m.texture_file;
            if (!known) files.push_back(m.texture_file);
        }
    if (!files.empty()) {
        w.open("<library_images>");
        for (const std::string& f : files) {
            w.open("<image id=\"" + image_id(f) + "\" name=\"" + image_id(f) + "\">");
            w.line("<init_from>" + f + "</init_from>");
            w.close("</image>");
        }
        w.close("</library_images>");
    }
    w.open("<library_materials>");
    for (const DaeMaterial& m : doc.materials) {
        w.open("<material id=\"" + m.id + "\" name=\"" + m.id + "\">");
        w.line("<instance_effect url=\"#" + m.id + "-fx\"/>");
        w.close("</material>");
    }
    w.close("</library_materials>");
    w.open("<library_effects>");
    for (const DaeMaterial& m : doc.materials) {
        w.open("<effect id=\"" + m.id + "-fx\" name=\"" + m.id + "\">");
        w.open("<profile_COMMON>");
        const std::string image = image_id(m.texture_file);
        if (!m.texture_file.empty()) {
            // The texture is reached in steps: the diffuse entry names the sampler, the sampler
            // names the surface, and the surface names the image's id. The three names must change
            // together.
            w.open("<newparam sid=\"" + image + "-surface\">");
            w.open("<surface type=\"2D\">");
            w.line("<init_from>" + image + "</init_from>");
            w.close("</surface>");
            w.close("</newparam>");
            w.open("<newparam sid=\"" + image + "-sampler\">");
            w.open("<sampler2D>");
            w.line("<source>" + image + "-surface</source>");
            w.close("</sampler2D>");
            w.close("</newparam>");
        }
        w.open("<technique sid=\"common\">");
        w.open("<phong>");
        w.line("<emission><color>" + colour(m.emission) + "</color></emission>");
        w.line("<ambient><color>" + colour(m.ambient) + "</color></ambient>");
        // A texture takes the place of the diffuse colour, so m.diffuse has no effect on a
        // textured material.
        if (m.texture_file.empty())
            w.line("<diffuse><color>" + colour(m.diffuse) + "</color></diffuse>");
        else
            w.line("<diffuse><texture texture=\"" + image + "-sampler\" texcoord=\"CHANNEL1\"/></diffuse>");
        w.line("<specular><color>" + colour(m.specular) + "</color></specular>");
        w.line("<shininess><float>" + num(m.shininess) + "</float></shininess>");
        w.close("</phong>");
        w.close("</technique>");
        w.close("</profile_COMMON>");
        w.close("</effect>");
    }
    w.close("</library_effects>");
}

// Positions, normals and texture coordinates become separate sources with their own indices, so a
// corner can share a position with its neighbours and still have its own normal.
void write_geometry(Writer& w, const DaeGeometry& g) {
    const Mesh3& mesh = g.mesh;
    if (mesh.faces.empty()) maker_fail("geometry %s has no faces", g.id.c_str());
    std::vector<float> positions, normals, texcoords;
    for (const Vec3& p : mesh.positions) positions.insert(positions.end(), {p.x, p.y, p.z});
    for (const Vec3& n : mesh.normals) normals.insert(normals.end(), {n.x, n.y, n.z});
    for (const Vec2& t : mesh.texcoords) texcoords.insert(texcoords.end(), {t.u, t.v});
    // Decides the number of indices per corner, 3 with texture coordinates and 2 without. The
    // source, the declared inputs and the pushed indices all follow this flag; if one differed, a
    // reader would misread every index after the first corner.
    const bool has_tex = !texcoords.empty();
    w.open("<geometry id=\"" + g.id + "\" name=\"" + g.id + "\">");
    w.open("<mesh>");
    float_source(w, g.id + "-positions", positions, {"X", "Y", "Z"});
    float_source(w, g.id + "-normals", normals, {"X", "Y", "Z"});
    if (has_tex) float_source(w, g.id + "-map1", texcoords, {"S", "T"});
    // COLLADA's VERTEX input refers to this element, not to the positions source directly.
    w.open("<vertices id=\"" + g.id + "-vertices\">");
    w.line("<input semantic=\"POSITION\" source=\"#" + g.id + "-positions\"/>");
    w.close("</vertices>");
    auto inputs = [&] {
        w.line("<input semantic=\"VERTEX\" source=\"#" + g.id + "-vertices\" offset=\"0\"/>");
        w.line("<input semantic=\"NORMAL\" source=\"#" + g.id + "-normals\" offset=\"1\"/>");
        if (has_tex)
            w.line("<input semantic=\"TEXCOORD\" source=\"#" + g.id + "-map1\" offset=\"2\" set=\"0\"/>");
    };
    // The order of the pushes must match the offsets declared in inputs: position 0, normal 1,
    // texture coordinate 2.
    auto corner = [&](std::vector<int>& p, const Corner& c) {
        p.push_back(c.v);
        p.push_back(c.n);
        if (has_tex) p.push_back(c.t);
    };
    // Keeps each face whole, with a p element of its own. A textured quad gives 4 x 3 = 12
    // indices.
    if (g.polygons) {
        w.open("<polygons material=\"" + g.material + "\" count=\"" + std::to_string(mesh.faces.size()) + "\">");
        inputs();
        for (const std::vector<Corner>& face : mesh.faces) {
            std::vector<int> p;
            for (const Corner& c : face) corner(p, c);
            w.line("<p>" + join(p) + "</p>");
        }
        w.close("</polygons>");
    } else {
        // Splits each face into a fan around its first corner: a quad 0 1 2 3 becomes 0 1 2 and 0
        // 2 3. This suits convex faces; one with fewer than three corners adds nothing. The count
        // written below comes from mesh.triangle_count(), which has to agree with n - 2 triangles
        // per face.
        std::vector<int> p;
        for (const std::vector<Corner>& face : mesh.faces)
            for (size_t i = 1; i + 1 < face.size(); i++) {
                corner(p, face[0]);
                corner(p, face[i]);
                corner(p, face[i + 1]);
            }
        w.open("<triangles material=\"" + g.material + "\" count=\"" +
               std::to_string(mesh.triangle_count()) + "\">");
        inputs();
        w.line("<p>" + join(p) + "</p>");
        w.close("</triangles>");
    }
    w.close("</mesh>");
    w.close("</geometry>");
}

// Stores each distinct weight once and refers to it by index. Two vertices with influences (0,
// 0.5) (1, 0.5) and (0, 1) give the weights "0.5 1", the vcount "2 1" and the v list "0 0 1 0 0
// 1", which alternates joint and weight indices.
void write_skin(Writer& w, const DaeSkin& s) {
    std::vector<float> matrices, weights;
    std::map<float, int> weight_index;
    std::vector<int> vcount, v;
    // One matrix per joint, in the order of s.joints, because readers pair the two sources by
    // index. They are transposed to COLLADA's row-major order.
    for (const Matrix4& m : s.inverse_bind) {
        const std::vector<float> r = rows(m.m);
        matrices.insert(matrices.end(), r.begin(), r.end());
    }
    for (const std::vector<std::pair<int, float>>& influences : s.influences) {
        if (influences.empty()) maker_fail("skin %s has a vertex without influences", s.id.c_str());
        vcount.push_back((int)influences.size());
        for (const std::pair<int, float>& inf : influences) {
            // Weights are matched by exact float value; nearly equal ones get separate entries.
            auto found = weight_index.find(inf.second);
            if (found == weight_index.end()) {
                found = weight_index.emplace(inf.second, (int)weights.size()).first;
                weights.push_back(inf.second);
            }
            v.push_back(inf.first);
            v.push_back(found->second);
        }
    }
    w.open("<controller id=\"" + s.id + "\" name=\"" + s.id + "\">");
    w.open("<skin source=\"#" + s.geometry + "\">");
    // The identity, so the mesh's positions enter the skinning as they are.
    w.line("<bind_shape_matrix>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</bind_shape_matrix>");
    name_source(w, s.id + "-joints", s.joints, "JOINT");
    float_source(w, s.id + "-bind_poses", matrices, {"TRANSFORM"}, "float4x4");
    float_source(w, s.id + "-weights", weights, {"WEIGHT"});
    w.open("<joints>");
    w.line("<input semantic=\"JOINT\" source=\"#" + s.id + "-joints\"/>");
    w.line("<input semantic=\"INV_BIND_MATRIX\" source=\"#" + s.id + "-bind_poses\"/>");
    w.close("</joints>");
    // One entry per vertex, matched by position in the list, so s.influences must follow the order
    // of the mesh's positions.
    w.open("<vertex_weights count=\"" + std::to_string(vcount.size()) + "\">");
    w.line("<input semantic=\"JOINT\" source=\"#" + s.id + "-joints\" offset=\"0\"/>");
    w.line("<input semantic=\"WEIGHT\" source=\"#" + s.id + "-weights\" offset=\"1\"/>");
    w.line("<vcount>" + join(vcount) + "</vcount>");
    w.line("<v>" + join(v) + "</v>");
    w.close("</vertex_weights>");
    w.close("</skin>");
    w.close("</controller>");
}

// These strings must equal the sids on the node's transforms. DaeNode::translate and
// DaeNode::matrix set theirs to match; for rotations the caller passes the sid.
const char* channel_sid(DaeChannelKind kind) {
    switch (kind) {
        case CHANNEL_TRANSLATE: return "translate";
        case CHANNEL_ROTATE_X: return "rotateX";
        case CHANNEL_ROTATE_Y: return "rotateY";
        case CHANNEL_ROTATE_Z: return "rotateZ";
        case CHANNEL_MATRIX: return "matrix";
    }
    return "";
}

void write_channel(Writer& w, const DaeChannel& c) {
    std::string sid = channel_sid(c.kind);
    std::string id = c.node + "-" + sid;
    // Only the id is lowercased; the target below keeps the node's spelling. Node "Arm" with a
    // rotateX channel gets the id "arm-rotatex" and the target "Arm/rotateX.ANGLE". The cast to
    // unsigned char is needed because tolower is undefined for negative values.
    for (char& ch : id) ch = (char)tolower((unsigned char)ch);
    const size_t keys = c.times.size();
    // Floats per key: 3 for a translation, 16 for a matrix, 1 for a rotation angle.
    const size_t per_key = c.kind == CHANNEL_TRANSLATE ? 3 : c.kind == CHANNEL_MATRIX ? 16 : 1;
    // Rejects channels without keys or with the wrong number of values: 10 translation keys need
    // exactly 30. The loop over matrix keys relies on this to stay within the values.
    if (keys == 0 || c.values.size() != keys * per_key)
        maker_fail("animation %s has %zu keys and %zu values", id.c_str(), keys, c.values.size());
    w.open("<animation id=\"" + id + "\">");
    float_source(w, id + "-input", c.times, {"TIME"});
    if (c.kind == CHANNEL_TRANSLATE) {
        float_source(w, id + "-output", c.values, {"X", "Y", "Z"});
    } else if (c.kind == CHANNEL_MATRIX) {
        std::vector<float> out;
        for (size_t k = 0; k < keys; k++) {
            // Key k starts at float 16 * k, and each matrix is transposed separately.
            const std::vector<float> r = rows(&c.values[16 * k]);
            out.insert(out.end(), r.begin(), r.end());
        }
        float_source(w, id + "-output", out, {"TRANSFORM"}, "float4x4");
    } else {
        float_source(w, id + "-output", c.values, {"ANGLE"});
    }
    // A sampler needs as many interpolation names as it has keys, so "LINEAR" is repeated for
    // each.
    name_source(w, id + "-interpolation", std::vector<std::string>(keys, "LINEAR"), "INTERPOLATION");
    w.open("<sampler id=\"" + id + "-sampler\">");
    w.line("<input semantic=\"INPUT\" source=\"#" + id + "-input\"/>");
    w.line("<input semantic=\"OUTPUT\" source=\"#" + id + "-output\"/>");
    w.line("<input semantic=\"INTERPOLATION\" source=\"#" + id + "-interpolation\"/>");
    w.close("</sampler>");
    // A rotation channel drives only the angle and leaves the axis as the node wrote it.
    // Translations and matrices replace the whole element, so they name no member.
    const std::string target = c.node + "/" + sid + (per_key == 1 ? ".ANGLE" : "");
    w.line("<channel source=\"#" + id + "-sampler\" target=\"" + target + "\"/>");
    w.close("</animation>");
}

// Returns a reference into the document, valid as long as doc.geometries is unchanged. An unknown
// id ends the program, so callers need no check.
const DaeGeometry& find_geometry(const DaeDocument& doc, const std::string& id) {
    for (const DaeGeometry& g : doc.geometries)
        if (g.id == id) return g;
    maker_fail("no geometry %s", id.c_str());
}

// The symbol must equal the material attribute that write_geometry puts on the triangles or
// polygons. Both use the material's id, so symbol and target are the same name.
void bind_material(Writer& w, const std::string& material) {
    w.open("<bind_material>");
    w.open("<technique_common>");
    w.line("<instance_material symbol=\"" + material + "\" target=\"#" + material + "\"/>");
    w.close("</technique_common>");
    w.close("</bind_material>");
}

// Recursive: children are written inside their parent's element and so inherit its transforms. The
// sid repeats the id because a skin's joint names are resolved by sid, which lets DaeSkin list
// joints by node id.
void write_node(Writer& w, const DaeDocument& doc, const DaeNode& n) {
    w.open("<node id=\"" + n.id + "\" name=\"" + n.id + "\" sid=\"" + n.id + "\" type=\"" +
           (n.joint ? "JOINT" : "NODE") + "\">");
    for (const DaeTransform& t : n.transforms) {
        // Indexed by the transform's kind, so the order must follow the enum's values.
        static const char* const names[] = {"translate", "rotate", "scale", "matrix"};
        const std::string name = names[t.kind];
        // Only matrices need transposing; the other transforms are stored in the order COLLADA
        // writes them.
        const std::vector<float> values = t.kind == TRANSFORM_MATRIX ? rows(t.values.data()) : t.values;
        w.line("<" + name + " sid=\"" + t.sid + "\">" + join(values) + "</" + name + ">");
    }
    if (!n.camera.empty()) w.line("<instance_camera url=\"#" + n.camera + "\"/>");
    if (!n.light.empty()) w.line("<instance_light url=\"#" + n.light + "\"/>");
    for (const std::string& g : n.geometries) {
        w.open("<instance_geometry url=\"#" + g + "\">");
        // The lookup supplies the material and also stops the program when a node names a geometry
        // that the document does not hold.
        bind_material(w, find_geometry(doc, g).material);
        w.close("</instance_geometry>");
    }
    if (!n.skin.empty()) {
        const DaeSkin* skin = nullptr;
        for (const DaeSkin& s : doc.skins)
            if (s.id == n.skin) skin = &s;
        if (!skin) maker_fail("no skin %s", n.skin.c_str());
        w.open("<instance_controller url=\"#" + n.skin + "\">");
        // The first joint serves as the skeleton's root, from which a reader searches for the
        // others. The list must therefore not be empty, and the other joints should lie below the
        // first in the node tree.
        w.line("<skeleton>#" + skin->joints[0] + "</skeleton>");
        // A skin has no material of its own; it takes that of the geometry it deforms.
        bind_material(w, find_geometry(doc, skin->geometry).material);
        w.close("</instance_controller>");
    }
    for (const DaeNode& child : n.children) write_node(w, doc, child);
    w.close("</node>");
}

}  // namespace

// Builds the complete text first and touches the file last. Elements refer to each other by id, so
// a library may point to one written later, as the animations do to the scene's nodes.
void dae_write(const std::string& path, const DaeDocument& doc) {
    Writer w;
    w.line("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    w.open("<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">");
    w.open("<asset>");
    w.line("<contributor><authoring_tool>pluvos-make-models</authoring_tool></contributor>");
    // Constants instead of the clock, so the same document gives the same bytes on every run.
    w.line("<created>2026-01-01T00:00:00Z</created>");
    w.line("<modified>2026-01-01T00:00:00Z</modified>");
    w.line("<unit name=\"centimeter\" meter=\"0.01\"/>");
    w.line("<up_axis>Z_UP</up_axis>");
    w.close("</asset>");
    write_cameras_and_lights(w, doc);
    write_materials(w, doc);
    if (!doc.geometries.empty()) {
        w.open("<library_geometries>");
        for (const DaeGeometry& g : doc.geometries) write_geometry(w, g);
        w.close("</library_geometries>");
    }
    if (!doc.skins.empty()) {
        w.open("<library_controllers>");
        for (const DaeSkin& s : doc.skins) write_skin(w, s);
        w.close("</library_controllers>");
    }
    if (!doc.channels.empty()) {
        w.open("<library_animations>");
        for (const DaeChannel& c : doc.channels) write_channel(w, c);
        w.close("</library_animations>");
    }
    w.open("<library_visual_scenes>");
    // The instance_visual_scene element below refers to this id.
    w.open("<visual_scene id=\"scene\" name=\"scene\">");
    // The root is only a container: its children become the top-level nodes, and transforms set on
    // the root itself are not written.
    for (const DaeNode& n : doc.root.children) write_node(w, doc, n);
    w.close("</visual_scene>");
    w.close("</library_visual_scenes>");
    w.open("<scene>");
    w.line("<instance_visual_scene url=\"#scene\"/>");
    w.close("</scene>");
    w.close("</COLLADA>");

    // Opened only now, so a maker_fail on bad data above leaves an existing file untouched.
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) maker_fail("cannot write %s", path.c_str());
    // The result is kept until after fclose, so the file is closed either way, and errors that
    // surface only when buffers are flushed are caught too.
    const bool ok = fwrite(w.text.data(), 1, w.text.size(), file) == w.text.size();
    if (fclose(file) != 0 || !ok) maker_fail("cannot write %s", path.c_str());
}
