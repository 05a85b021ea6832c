// Fixed shapes drawn for inspection: the box that draw_bounds puts around a
// node and the sphere that draw_lights puts at each light.
//
// The shapes are made by GL-free functions (vertex lists and a face table)
// that the drawing functions submit with immediate-mode OpenGL into the
// current matrices, so their geometry can be checked without a window.
#pragma once

#include <vector>

// How a list of shape vertices is assembled.
enum ShapePrimitiveKind { SHAPE_TRIANGLE_FAN, SHAPE_QUAD_STRIP };

struct ShapeVertex {
    float normal[3];
    float position[3];
};

struct ShapePrimitive {
    int kind;  // ShapePrimitiveKind
    std::vector<ShapeVertex> vertices;
};

// One face of the cube from -1 to 1: its outward normal and its corners,
// counter-clockwise seen from outside, with texture coordinates spanning
// 0..1 across the face.
struct CubeFace {
    float normal[3];
    float corners[4][3];
    float texcoords[4][2];
};

// The six faces in drawing order: -Y, +Z, -Z, +X, -X, +Y.
extern const CubeFace UNIT_CUBE_FACES[6];

// A sphere of 10 slices and 5 stacks around the z axis: a fan at the top
// (12 vertices), three quad strips (22 each) and a fan at the bottom (12).
// Normals are the unit directions of the vertices; no texture coordinates.
std::vector<ShapePrimitive> solid_sphere_primitives(float radius);

// --- Drawing (prefabs.cpp); each needs a current OpenGL context.

// The unit cube scaled by half the sizes and moved to the centre. The cube
// is compiled into one display list at the first call and shared from then
// on (fatal when no list name can be had).
void draw_box(float size_x, float size_y, float size_z, float centre_x, float centre_y,
              float centre_z);
void draw_solid_sphere(float radius);
