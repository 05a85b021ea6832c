// A light of a 3D scene: its fixed-function parameters and the state of its
// cube-map shadow. Lights are created by the scene loaders and owned by their
// Objects3D (its `lights` list; light k is fixed-function light k, at most
// eight); they are never moved or released while it exists.
//
// light.cpp holds the record's pure matrix operations; light_gl.cpp feeds a
// light to OpenGL and owns its shadow texture and framebuffer.
#pragma once

#include <string>

#include "util/matrix/matrix.h"

enum LightType { LIGHT_POINT = 1, LIGHT_DIRECTIONAL = 2, LIGHT_AMBIENT = 3 };

// Fixed-function lights GL_LIGHT0 to GL_LIGHT7: light k of a scene is GL light k.
const int MAX_GL_LIGHTS = 8;

struct Light {
    std::string id;
    Vector4 position{0, 0, 0, 1};    // passed as the GL light position
    Matrix4 view_matrix;             // translation by minus position, kept in step with it
    // Views of the cube faces +X, -X, +Y, -Y, +Z, -Z (the order of GL's cube
    // map targets), each a look-at from the origin along the face's axis.
    Matrix4 face_matrices[6];
    Matrix4 projection_matrix;       // 90-degree projection of the shadow faces
    Vector4 spot_direction{0, 0, 0, 1};
    Vector4 ambient{0, 0, 0, 0};     // for an ambient light: the global ambient colour
    Vector4 diffuse{0, 0, 0, 0};
    Vector4 specular{0, 0, 0, 0};
    float constant_attenuation = 1;
    float linear_attenuation = 0;
    float quadratic_attenuation = 0;
    float spot_cutoff = 180;         // degrees; 180 = no spot
    float spot_exponent = 0;
    int type = LIGHT_POINT;          // LightType
    bool casts_shadows = false;      // a shadow map is rendered for this light
    float shadow_near = 1;
    float shadow_far = 1000;
    int shadow_map_size = 1024;      // edge of the cube depth map in texels
    // The cube depth texture of shadow_map_size and the framebuffer its faces
    // are drawn through, both shared with every other light (see
    // create_shadow_map); 0 = not held.
    unsigned int shadow_texture = 0;
    unsigned int shadow_framebuffer = 0;
    int shadow_viewport_width = -1;       // viewport the shadow map was last compared with
    int shadow_viewport_height = -1;

    Light();

    // id = the text in lower case.
    void set_id(const std::string& text);
    // position x, y, z (w unchanged) and view_matrix = translation by minus them.
    void set_position(float x, float y, float z);
    Matrix4 get_view_matrix() const { return view_matrix; }
    Matrix4 get_projection_matrix() const { return projection_matrix; }
    // Fits shadow_near, shadow_far and projection_matrix to a box given by its
    // corners: far is the largest absolute coordinate of the two corners seen
    // from the light, near 1/100 of it.
    void fit_shadow_to_box(const Vector4& min, const Vector4& max);

    // --- OpenGL (light_gl.cpp); each needs a current context.

    // Feeds the light to fixed-function light GL_LIGHT0 + slot (0..7) and
    // enables it; the position goes through the current modelview matrix, so
    // callers load the camera's view first. An ambient light only sets the
    // global ambient colour and touches no GL light.
    void apply(int slot) const;
    // Takes a hold on the cube depth texture of shadow_map_size texels a side
    // (compare mode less-or-equal) and on the shadow framebuffer, each only if
    // not held yet. Lights share them: a light's map is drawn and read within
    // its own light pass, so one cube per size serves every light; the first
    // hold creates it.
    void create_shadow_map();
    // Gives up the holds; the last holder's release deletes the texture (and
    // the framebuffer).
    void release_shadow_map();
    // Gives up the hold on the cube texture only (before taking one of
    // another size).
    void release_shadow_cube();
    // Prepares the depth pass of cube face 0..5 (+X, -X, +Y, -Y, +Z, -Z):
    // binds the framebuffer with that face as its depth attachment and
    // clears it, pushes and loads the light's projection and the face's view,
    // culls front faces, switches lighting off and polygon offset on. Does
    // nothing unless casts_shadows is set and face <= 5; end_shadow_face
    // undoes it.
    void begin_shadow_face(int face);
    // Ends a face begun by begin_shadow_face: polygon offset off, the window
    // framebuffer with its back buffer, back faces culled, both matrices
    // popped (the matrix mode left at modelview).
    static void end_shadow_face();
};
