// The prefabs' geometry, free of OpenGL: the unit cube's faces and the
// sphere's vertex lists.
#include <cmath>

#include "util/objects3d/prefabs.h"

// Stores the cube as a constant table and builds the sphere anew on each call from two tables of
// sines and cosines, one for the turn around z and one for the descent from pole to pole. The
// sphere's fans and strips take their shared rings from the same table entries, so neighbouring
// pieces meet without gaps. No state is kept between calls.
const CubeFace UNIT_CUBE_FACES[6] = {
    {{0, -1, 0}, {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
    {{0, 0, 1}, {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
    {{0, 0, -1}, {{-1, 1, -1}, {1, 1, -1}, {1, -1, -1}, {-1, -1, -1}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
    {{1, 0, 0}, {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
    {{-1, 0, 0}, {{-1, 1, -1}, {-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
    {{0, 1, 0}, {{1, 1, -1}, {-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
};

namespace {
const int SPHERE_SLICES = 10;
const int SPHERE_STACKS = 5;

// sin and cos of 2π/n·k for k = 0 .. |n|, the last entry repeating the
// first; a negative n turns clockwise.
struct CircleTable {
    std::vector<double> sin_table, cos_table;
    // With n = -10 the step is -36 degrees, so entry 1 holds cos 0.809 and sin -0.588. n = 0
    // divides by 1 instead and leaves a single entry.
    explicit CircleTable(int n) : sin_table(std::abs(n) + 1, 0.0), cos_table(std::abs(n) + 1, 0.0) {
        const int size = std::abs(n);
        const double angle = 2 * M_PI / (double)(n == 0 ? 1 : n);
        sin_table[0] = 0;
        cos_table[0] = 1;
        for (int k = 1; k < size; k++) {
            sin_table[k] = sin(angle * k);
            cos_table[k] = cos(angle * k);
        }
        // Copied rather than computed, because sin(2π) in doubles is not exactly 0 and the closing
        // vertex would miss the first one.
        sin_table[size] = sin_table[0];
        cos_table[size] = cos_table[0];
    }
};

// The direction must have unit length, since it is stored unscaled as the normal.
ShapeVertex sphere_vertex(double nx, double ny, double nz, float radius) {
    return ShapeVertex{{(float)nx, (float)ny, (float)nz},
                       {(float)(nx * radius), (float)(ny * radius), (float)(nz * radius)}};
}
}  // namespace

std::vector<ShapePrimitive> solid_sphere_primitives(float radius) {
    const CircleTable slices(-SPHERE_SLICES);     // around z, clockwise
    const CircleTable stacks(2 * SPHERE_STACKS);  // from the top down (half a turn)
    const std::vector<double>&sa = slices.sin_table, &ca = slices.cos_table;
    const std::vector<double>&sb = stacks.sin_table, &cb = stacks.cos_table;
    std::vector<ShapePrimitive> primitives;

    ShapePrimitive top{SHAPE_TRIANGLE_FAN, {}};
    top.vertices.push_back(sphere_vertex(0, 0, 1, radius));
    // Counting down undoes the clockwise table, so the fan runs counter-clockwise seen from above,
    // its outer side.
    for (int j = SPHERE_SLICES; j >= 0; j--)
        top.vertices.push_back(sphere_vertex(ca[j] * sb[1], sa[j] * sb[1], cb[1], radius));
    primitives.push_back(top);

    // Stacks 1 to 3 become strips; the first and last stack are the fans.
    for (int i = 1; i < SPHERE_STACKS - 1; i++) {
        ShapePrimitive band{SHAPE_QUAD_STRIP, {}};
        for (int j = 0; j <= SPHERE_SLICES; j++) {
            band.vertices.push_back(
                sphere_vertex(ca[j] * sb[i + 1], sa[j] * sb[i + 1], cb[i + 1], radius));
            band.vertices.push_back(sphere_vertex(ca[j] * sb[i], sa[j] * sb[i], cb[i], radius));
        }
        primitives.push_back(band);
    }

    const int last = SPHERE_STACKS - 1;
    ShapePrimitive bottom{SHAPE_TRIANGLE_FAN, {}};
    bottom.vertices.push_back(sphere_vertex(0, 0, -1, radius));
    // Counting up keeps the clockwise order, which is counter-clockwise seen from below.
    for (int j = 0; j <= SPHERE_SLICES; j++)
        bottom.vertices.push_back(
            sphere_vertex(ca[j] * sb[last], sa[j] * sb[last], cb[last], radius));
    primitives.push_back(bottom);
    return primitives;
}
