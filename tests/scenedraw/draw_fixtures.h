// Scenes built in code for the drawing tests, the programs the model scenes
// hand to them, and pictures of the window saved for inspection.
#pragma once

#include <memory>
#include <string>

#include "scenes/scene/shader_registry.h"
#include "util/objects3d/objects3d.h"
#include "util/texture/texture.h"

// The one window size of this test program: a window resized between tests
// keeps drawing into its first size here, so every test uses this one.
enum { DRAW_TEST_WIDTH = 320, DRAW_TEST_HEIGHT = 240 };

// Opens the GL context (DRAW_TEST_WIDTH x DRAW_TEST_HEIGHT), reads shaders as loose files from the source tree and
// puts the GL state at the baseline a scene starts its frame from.
void draw_test_setup();

// The registry, built once per test program (compiling it is slow on a
// software renderer).
ShaderRegistry& test_registry();

// A material with no emission: ambient = diffuse = colour, no highlight.
Material* add_plain_material(Objects3D& scene, const char* id, float r, float g, float b,
                             float a = 1);

// A square of the given half-size in the plane z = 0, facing up, on node
// `id` below the master node.
GeomObject* add_ground(Objects3D& scene, const char* id, float half_size, int material_index);

// A box with the given centre and half-sizes: the fixtures' cube on a node
// `id` below the master node that scales and moves it.
GeomObject* add_box(Objects3D& scene, const char* id, float cx, float cy, float cz, float hx,
                    float hy, float hz, int material_index);

// A 2 x 2 texture of one colour, created in GL.
std::unique_ptr<Texture> solid_texture(unsigned char r, unsigned char g, unsigned char b,
                                       unsigned char a = 255);

// The window position of a point of the master node's space, through the
// camera's view and the current projection and viewport.
void window_position(const Camera& camera, float x, float y, float z, int* wx, int* wy);

// Writes the back buffer (width x height) as an RGB PNG file.
void save_window_png(const std::string& path, int width, int height);

// Depth of the modelview matrix stack.
int modelview_depth();
