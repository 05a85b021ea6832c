// A COLLADA 1.4 document as the model maker builds it, and its writer.
//
// The writer produces the exporter style the program's loader reads:
// number lists with single spaces on one line, ids in lower case, images
// referenced by file name from the document's folder, effects whose diffuse
// slot names a texture through a newparam surface and sampler2D, geometries
// with one primitive element (triangles or polygons) over shared position,
// normal and texture-coordinate sources, skins with a Name_array of joint
// node ids, animation channels with INPUT, OUTPUT and INTERPOLATION (LINEAR)
// sampler inputs, and one visual scene.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "mesh.h"

struct Colour {
    float r = 0, g = 0, b = 0, a = 1;
};

// A material with its effect (named id + "-fx").
struct DaeMaterial {
    std::string id;
    Colour emission{0, 0, 0, 1};
    Colour ambient{0.2f, 0.2f, 0.2f, 1};
    Colour diffuse{0.8f, 0.8f, 0.8f, 1};  // replaced by twice the ambient when textured
    Colour specular{0.3f, 0.3f, 0.3f, 1};
    float shininess = 20;
    std::string texture_file;  // diffuse texture file name (lower case), empty = colour
};

struct DaeGeometry {
    std::string id;
    Mesh3 mesh;
    std::string material;   // material id, bound by the instancing node
    bool polygons = false;  // write <polygons> (one <p> per face) instead of <triangles>
};

// A skin of one geometry. Joint k is the node `joints[k]`; each vertex of
// the geometry has its (joint, weight) pairs in `influences`.
struct DaeSkin {
    std::string id;
    std::string geometry;
    std::vector<std::string> joints;
    std::vector<Matrix4> inverse_bind;  // per joint
    std::vector<std::vector<std::pair<int, float>>> influences;  // per position
};

enum DaeChannelKind { CHANNEL_TRANSLATE, CHANNEL_ROTATE_X, CHANNEL_ROTATE_Y, CHANNEL_ROTATE_Z, CHANNEL_MATRIX };

// One animated transform of a node; keys are linear. Values per key: 3
// (translate), 1 (angle in degrees) or 16 (a Matrix4, column-major here,
// written row-major).
struct DaeChannel {
    std::string node;
    DaeChannelKind kind = CHANNEL_TRANSLATE;
    std::vector<float> times;  // seconds, ascending
    std::vector<float> values;
};

enum DaeTransformKind { TRANSFORM_TRANSLATE, TRANSFORM_ROTATE, TRANSFORM_SCALE, TRANSFORM_MATRIX };

// A node transform in document order; `sid` names it for the channels
// ("translate", "rotateX", ... "matrix").
struct DaeTransform {
    DaeTransformKind kind = TRANSFORM_TRANSLATE;
    std::string sid;
    std::vector<float> values;  // 3, 4 (axis and degrees) or 16 (column-major)
};

struct DaeNode {
    std::string id;
    bool joint = false;
    std::vector<DaeTransform> transforms;
    std::vector<std::string> geometries;  // instanced geometries
    std::string skin;                     // instanced skin controller, or empty
    std::string camera, light;            // instanced camera and light, or empty
    std::deque<DaeNode> children;  // a deque: adding a child never moves the others

    DaeNode& add_child(const std::string& child_id);
    // Transforms appended in document order.
    DaeNode& translate(float x, float y, float z);
    DaeNode& rotate(const char* sid, float ax, float ay, float az, float degrees);
    DaeNode& scale(float x, float y, float z);
    DaeNode& matrix(const Matrix4& m);
};

struct DaeCamera {
    std::string id;
    float yfov = 45;  // degrees
    float znear = 1, zfar = 1000;
};

enum DaeLightKind { LIGHT_POINT, LIGHT_DIRECTIONAL, LIGHT_AMBIENT };

struct DaeLight {
    std::string id;
    DaeLightKind kind = LIGHT_POINT;
    Colour colour{1, 1, 1, 1};
    float constant_attenuation = 1, linear_attenuation = 0, quadratic_attenuation = 0;
};

struct DaeDocument {
    std::vector<DaeCamera> cameras;
    std::vector<DaeLight> lights;
    std::vector<DaeMaterial> materials;
    std::vector<DaeGeometry> geometries;
    std::vector<DaeSkin> skins;
    std::vector<DaeChannel> channels;
    DaeNode root;  // the visual scene; its children are the top-level nodes

    DaeMaterial& add_material(const std::string& id);
    DaeGeometry& add_geometry(const std::string& id, const Mesh3& mesh, const std::string& material);
    int triangle_count() const;
};

// Writes the document; fatal (message, exit 1) when the file cannot be
// written. Every id the document holds must already be lower case.
void dae_write(const std::string& path, const DaeDocument& doc);

// The local matrix of a camera node placed at `eye` looking at `centre`
// (COLLADA cameras look down their -z axis with +y up).
Matrix4 camera_node_matrix(Vec3 eye, Vec3 centre, Vec3 up);

// Reports a fault of the maker and exits with status 1.
[[noreturn]] void maker_fail(const char* format, ...);
