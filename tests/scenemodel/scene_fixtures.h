// Small scenes built in code for the scene-model tests: a cube, a stack of
// triangles at known heights, and a strip skinned to two joints.
#pragma once

#include <initializer_list>
#include <vector>

#include "util/objects3d/objects3d.h"

// Appends a node; the first one becomes the master node. Returns it.
Node* add_node(Objects3D& scene, const char* id, int parent, const Matrix4& matrix = Matrix4());

// Appends a mesh (3 floats per vertex and normal, 2 per texcoord) and one
// object drawing it, attached to `node` when given. Returns the object.
GeomObject* add_object(Objects3D& scene, Node* node, const char* id,
                       const std::vector<float>& vertices, const std::vector<float>& normals,
                       const std::vector<float>& texcoords, const std::vector<int>& ivertices,
                       const std::vector<int>& inormals, const std::vector<int>& itexcoords);

// A translation channel on `node`: key times and x offsets (y = z = 0).
Animation* add_translation_x(Objects3D& scene, Node* node, std::initializer_list<float> times,
                             std::initializer_list<float> xs, int interpolation = 1);

Matrix4 translation(float x, float y, float z);

// The cube from -1 to 1 as 12 triangles over 8 vertices, 6 normals and 4
// texcoords, on `node`, or on a new node "cube" below the master node.
GeomObject* make_cube(Objects3D& scene, Node* node = nullptr);

// Triangles whose highest vertices are at the given heights (the lowest
// vertex of each one unit below), in that order, on node "stack".
GeomObject* make_stack(Objects3D& scene, std::initializer_list<float> tops);

// Nodes: 0 master, 1 "hip" (joint A, identity), 2 "knee" (joint B, a child of
// the hip at z = 1). The strip's four vertices (0,0,0), (1,0,0), (0,0,2),
// (1,0,2), facing -y with normals 0 (triangle 0,1,2) and 1 (triangle 1,3,2);
// weights: A for the first two, B for the third, half and half for the
// fourth. The knee's channels: a constant translation (0, 0, 1) and a turn
// about x from 0 degrees at time 0 to 90 degrees at time 1. The skin sits on
// node 3 "skin" below the master node.
struct SkinnedStrip {
    Node* hip;
    Node* knee;
    Node* skin_node;
    GeomObject* object;
    Controller* controller;
};
SkinnedStrip make_skinned_strip(Objects3D& scene);
