// The in-memory form of one loaded 3D scene file: scene graph, geometry,
// materials, skin controllers, animation channels, cameras and lights.
//
// Ownership: an Objects3D is constructed empty by the scene that owns it and
// filled by a load. It owns every record in its lists (held by unique_ptr, so
// a record's address never changes); records are never removed or reordered
// after loading, so the indices records hold (signed, -1 = none) and the
// pointers into the lists stay valid for the life of the Objects3D.
// `linked_scenes`, the shader programs and material textures are not owned.
//
// Every identifier read from a scene file is lower case; look-ups by id
// compare exactly and a failed look-up is fatal, never a null result. Any
// index met in a record that names no entry of its list is fatal where it is
// met.
//
// The operations are split by concern:
//   objects3d_load.cpp     - loading a scene file in each data mode
//   objects3d_queries.cpp  - node matrices, bounds, visibility, material edits
//   objects3d_animate.cpp  - animation evaluation over the tree and skinning
//   objects3d_lights.cpp   - all lights at once: GL lights, viewport and
//                            shadow maps, shadow ranges fitted to the scene
//   objects3d_draw.cpp     - drawing, unshadowed or with cube-map shadows
//   objects3d_summary.cpp  - markers drawn for inspection (bounds, lights)
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "util/camera/camera.h"
#include "util/light/light.h"
#include "util/matrix/matrix.h"
#include "util/objects3d/animation.h"
#include "util/objects3d/geomobject.h"

struct Texture;
struct ShaderProgram;

struct Node {
    std::string id;                  // "Master node" for the root
    Matrix4 matrix;                  // local transform relative to the parent
    int joint_depth = -1;            // the parent's, plus one for a JOINT node
    int parent = -1;                 // -1 only for the master node
    int this_index = -1;             // own index in nodes
    std::vector<int> children;       // child nodes, in document order
    std::vector<int> objects;        // geom_objects drawn here
    std::vector<int> controllers;    // skin controllers instanced here
    std::vector<int> animations;     // channels whose target is this node
    std::vector<int> cameras;        // cameras instanced here
    std::vector<int> lights;         // lights instanced here
    bool mirrored = false;           // flips the front-face winding of the subtree (xor down the tree)
    bool visible = true;             // the node's own objects are drawn (while enabled)
    bool enabled = true;             // clear: neither its objects nor its descendants are drawn
};

struct Material {
    std::string id = "dummy";
    std::string fx = "dummy";        // id of the effect that supplies the colours
    std::string diff_tex_fname;      // path of the diffuse texture file
    Vector4 emission{0.5f, 0.5f, 0.5f, 1};
    Vector4 ambient{0.1f, 0.1f, 0.1f, 1};
    Vector4 diffuse{1, 1, 1, 1};     // alpha below 0.99 makes the object transparent
    Vector4 specular{1, 1, 1, 1};
    Vector4 color_add{0, 0, 0, 0};   // added to each of the four colours when drawing
    float shininess = 20;            // specular exponent, at most 128 after loading
    // The diffuse texture, none = untextured. Not owned by the material: the
    // code that made it keeps it alive as long as the Objects3D.
    Texture* texture = nullptr;
};

// One skin: the joints that move a mesh's vertices and their weights.
struct Controller {
    std::string id;
    std::string skin_source;         // id of the skinned geometry
    std::vector<int> joints;         // node index per joint
    std::vector<float> weights;      // the weight values
    std::vector<int> vcounts;        // per mesh vertex: (joint, weight) pairs in v
    std::vector<int> v;              // the pairs, flattened: joint index, weight index, ...
    std::vector<Matrix4> inv_bind_matrices;  // per joint
    Matrix4 bind_shape_matrix;
    // Loader bookkeeping.
    std::string joint_source;
    int joint_offset = 0;
    std::vector<std::string> joint_strings;  // joint names, matched against node ids
    std::string weight_source;
    int weight_offset = 0;
    std::string inv_bind_source;
    // Skinning cache: the channels of all joint nodes and the last_time seen
    // for each (-1 at first), built once after the first buffer upload.
    std::vector<int> joint_animations;
    std::vector<float> joint_animation_times;
};

// Shared by every Objects3D: the radius of the light markers of draw_lights,
// negative until the first call fixes it.
struct LightMarkerState {
    float sphere_radius = -1;
};
extern LightMarkerState light_marker_state;

// What a pass of draw_node draws, and with which of the seven programs.
enum DrawMode {
    DRAW_NORMAL = 0,   // unshadowed: all lights at once
    DRAW_AMBIENT = 1,  // first pass of a shadowed draw
    DRAW_DEPTH = 2,    // one cube face of one light's shadow map
    DRAW_LIGHT = 3,    // additive pass of one light, reading its shadow map
};

// A material's diffuse alpha below this makes its objects transparent: drawn
// without depth writes, and casting no shadow.
const float TRANSPARENT_ALPHA = 0.99f;

// Poses per second of animation time sampled for a fixed height range.
const float FIX_Z_RANGE_SAMPLES_PER_SECOND = 60.0f;

// The ambient pass of a shadowed draw gives a textured surface its texel
// times the material's ambient-pass colour: emission plus the global ambient
// colour times the material's ambient colour (each with color_add). When no
// channel of that colour exceeds this, the pass's share of the pixel is so
// small that its texture lookups can be trilinear instead of anisotropic
// without a visible difference: the two filters' texels then change the
// pixel by at most an eighth of their difference, mostly a few levels of 255.
const float DIM_AMBIENT_PASS = 0.125f;

// Whether no channel of the material's ambient-pass colour (above), under the
// given global ambient colour, exceeds DIM_AMBIENT_PASS.
bool ambient_pass_is_dim(const Material& material, const Vector4& global_ambient);

struct Objects3D {
    std::vector<std::unique_ptr<Camera>> cameras;
    std::vector<std::unique_ptr<Light>> lights;  // light k is fixed-function light k
    std::string file_name;                       // the path given to the load
    std::vector<std::unique_ptr<Animation>> animations;
    std::vector<std::unique_ptr<Material>> materials;  // entry 0 "dummy" after a COLLADA load
    std::vector<std::unique_ptr<Controller>> controllers;
    std::vector<std::unique_ptr<Mesh>> meshes;
    std::vector<std::unique_ptr<GeomObject>> geom_objects;
    std::vector<std::unique_ptr<Node>> nodes;    // pre-order; entry 0 is the master node
    Node* master_node = nullptr;                 // entry 0 of nodes once loaded
    // Programs of the drawing modes, filled by the owning scene; none = the
    // fixed-function pipeline.
    ShaderProgram* normal_program = nullptr;
    ShaderProgram* normal_tex_program = nullptr;
    ShaderProgram* depth_program = nullptr;
    ShaderProgram* ambient_program = nullptr;
    ShaderProgram* ambient_tex_program = nullptr;
    ShaderProgram* light_program = nullptr;
    ShaderProgram* light_tex_program = nullptr;
    // The light programs compute, with their uniform "with_ambient" set, what
    // the ambient programs draw plus the light's own colour. A shadowed draw
    // whose drawn objects are all opaque then draws the ambient pass for back
    // faces only and its first light's pass, on the front faces, in the
    // ambient pass's place (no additive blending): the same picture, but one
    // textured pass fewer per pixel.
    // Whoever installs the programs sets it; any other programs clear it.
    bool ambient_in_light_pass = false;
    float animation_length = -1;     // largest key time; -1 = not computed
    bool loop_animation = false;     // animation time wraps modulo animation_length
    int cur_cam = -1;                // camera in use
    int viewport_width = -1;         // last given to set_viewport
    int viewport_height = -1;
    float viewport_aspect = -1;
    std::vector<Objects3D*> linked_scenes;  // drawn into the same view; not owned
    Vector4 global_ambient{0.2f, 0.2f, 0.2f, 1};  // GL's, read at each ambient pass
    // GL lights 0 .. applied_lights - 1 hold the lights of the unshadowed
    // draw in progress (its own scene's, for a linked scene too).
    int applied_lights = MAX_GL_LIGHTS;

    // --- Loading (objects3d_load.cpp). Needs a GL context.

    // Loads a scene file whose path ends in ".dae" (in any case): in read
    // mode from the scene's entries in the data file, otherwise from the
    // COLLADA file (in write mode the entries are then stored); creates the
    // materials' textures, animates to time 0, draws once without shadows
    // (creating every drawn object's buffers), fits the lights to the scene
    // and selects camera 0. Another ending loads nothing and gives false.
    // file_name becomes the path either way. Failures are fatal.
    bool load(const char* path);
    // Deletes the GL objects the scene made: every object's buffers and every
    // light's shadow map. Nothing deletes them implicitly (the scenes keep
    // their models until the process ends); a model replaced by a reload is
    // released first. Drawing again would create the buffers anew. The
    // materials' textures are shared by path and stay. Needs a GL context.
    void release_gl();

    // --- Animation and skinning (objects3d_animate.cpp). Times are in the
    // units of the file's key times.

    // Sets and returns animation_length: the largest key time, -1 without keys.
    float compute_animation_length();
    // Wraps (loop_animation) or clamps the time, evaluates the whole tree,
    // then skins every node in list order.
    void animate(float time);
    // The same, but only the nodes drawing `object` are skinned (the other
    // skinned objects keep their pose).
    void animate_for(float time, const GeomObject& object);
    // `time` as animate takes it: looped into the animation's length, or
    // held at 0 before the start.
    float animation_time(float time) const;
    // Evaluates the node's channels into its matrix (moving its cameras and
    // lights along) and recurses into its children.
    void animate_node(Node* node, float time);
    // Recomputes the node's skinned mesh when one of its joints' channels
    // produced a new matrix since the last time.
    void skin_node(Node* node);
    // Widens `object`'s height range (for clipping) by its heights in every
    // pose of the animation, sampled at FIX_Z_RANGE_SAMPLES_PER_SECOND over
    // one loop of animation_length, and fixes it there (z_range_fixed);
    // leaves the model animated to time 0.
    void fix_z_range_over_animation(GeomObject& object);

    // --- Matrices and bounds (objects3d_queries.cpp). Ids are exact and
    // case-sensitive; a null id means the whole scene.

    // m = m · (local matrices from the topmost ancestor below the master node
    // down to the node).
    void mult_node_matrix(int node_index, Matrix4& m);
    // The world matrix, relative to the master node, of the first node with
    // the id in depth-first order.
    void get_node_matrix(Matrix4& m, const char* node_id);
    // Axis-aligned bounds in the master node's space of the node's subtree
    // (every node with the id), from the current (skinned) vertices.
    void get_bounds(const char* node_id, Vector4& min, Vector4& max);
    void get_bounds_of_list(const std::vector<std::string>& node_ids, Vector4& min, Vector4& max);
    float get_size(const char* node_id);      // length of the bounds' diagonal
    Vector4 get_center(const char* node_id);  // centre of the bounds, w = 1

    // --- Edits and look-ups (objects3d_queries.cpp).

    void set_node_visible(const char* node_id, bool value);
    // The node (the master node when null) and all its descendants.
    void set_subtree_visible(bool value, Node* node);
    // Master matrix = master matrix · R(90 degrees about z).
    void rotate_master_node();
    // Moves the master node by `distance` along its own y axis.
    void move_master_node(float distance);
    GeomObject* get_geom_object(int index);
    GeomObject* find_geom_object(const char* object_id);
    // Appends a material made with new; the Objects3D owns it from then on.
    void add_material(Material* newmat);
    Material* get_material(const char* material_id);
    void set_material_texture(const char* material_id, Texture* texture);
    // Every object with the id gets the first material with the material id.
    void assign_material(const char* object_id, const char* material_id);
    void set_textured(const char* object_id);

    // --- All lights at once (objects3d_lights.cpp); OpenGL where noted.

    // Feeds light k to GL light k through the current modelview matrix after
    // disabling GL_LIGHT0..7 (fixed-function lighting itself is not
    // switched on). Needs a GL context.
    void apply_lights();
    // Stores the viewport for this scene and its linked scenes; a light whose
    // shadow map exists is given a new one, width texels a side, when the
    // size changed. Needs a GL context when shadow maps exist.
    void set_viewport(int width, int height, float aspect);
    // Shadow range of every light from the whole scene's bounds (diagonal d:
    // near 0.001·d, far 2·d) and attenuation 1/(10·distance to its centre)
    // linearly. A light at the centre gets an infinite linear attenuation.
    void fit_lights_to_scene();

    // --- Inspection (objects3d_summary.cpp); OpenGL, through the current
    // camera and the stored viewport.

    // A small sphere in the light's diffuse colour at every non-ambient
    // light. The radius is 0.005 of the node's size at the first call of any
    // scene (light_marker_state) and kept from then on.
    void draw_lights(const char* node_id);
    // The node's bounds (the whole scene when null) as a translucent box.
    void draw_bounds(const char* node_id);

    // --- Drawing (objects3d_draw.cpp); OpenGL.

    // Draws this scene and then its linked scenes (each with its own records,
    // cameras, lights and programs) through camera cur_cam and the stored
    // viewport. Unshadowed: one pass lit by all lights; with no usable camera
    // or viewport the current projection and modelview are used as they
    // are. Shadowed: an ambient pass, then per non-ambient light six depth
    // passes into its cube map and one additive light pass (fatal without a
    // camera; the first light's pass may take the ambient pass's place, see
    // ambient_in_light_pass); the depth function stays less-or-equal and
    // face culling on.
    void draw(bool with_shadows);
    // The window box (x0, y0, x1, y1 in pixels) outside which an unshadowed
    // draw begun now draws nothing: the boxes of the objects it would draw
    // (this scene's and its linked scenes'), projected through camera
    // cur_cam at the stored viewport, as drawn last (the boxes follow the
    // buffers). False when there is no such bound: no usable camera or
    // viewport, an object without bounds, or a box that reaches behind the
    // eye. An empty draw gives a box of zero size. Needs a GL context; the
    // GL matrices and viewport are left as they were.
    bool visible_window_box(float box[4]);
    // Draws a node's subtree: its children first, then its own objects, each
    // through the program of the mode (a DrawMode) and its textured flag,
    // front faces clockwise where an odd number of mirrored nodes lead to
    // it. `light` indexes this scene's lights in the depth and light modes.
    void draw_node(Node* node, bool inherited_mirrored, int mode, int light);
    // Draws one object with its material from its GL buffers, creating them
    // on the first draw; a hidden object changes no GL state.
    void draw_object(int index);
    // The slot used for an object in a mode; null = fixed-function pipeline.
    // A textured object never falls back to an untextured slot.
    ShaderProgram* program_for(int mode, bool textured) const;
    // The light whose pass a shadowed draw begun now would draw in the
    // ambient pass's place, or -1 for a separate ambient pass: the first
    // non-ambient light, when this scene and its linked scenes all have
    // ambient_in_light_pass and light programs with "with_ambient", every
    // object they draw is opaque, and blending (if on) adds an opaque
    // fragment's colour times one. Reads the GL blend state.
    int ambient_light_for_draw() const;
    // Declares to `program` the uniforms the light pass sets on it (with or
    // without a texture), so that a shader reload never drops one.
    static void expect_light_pass_uniforms(ShaderProgram& program, bool textured);

  private:
    // `with_ambient`: the light pass drawn in the ambient pass's place.
    void draw_scenes(int mode, int light, bool with_ambient = false);
    // Whether every object the subtree draws has an opaque material: diffuse
    // alpha (with color_add) of at least 1 and, if textured, an opaque texture.
    bool subtree_is_opaque(const Node& node, size_t depth) const;
    // Widens ndc (x0, y0, x1, y1; `any` false until the first box) by the
    // projected boxes of the objects draw_subtree would draw from node;
    // false as visible_window_box says.
    bool widen_by_subtree(const Node& node, const Matrix4& clip_from_parent, float ndc[4],
                          bool& any, size_t depth) const;
    // draw_object, with `anisotropic` false sampling the object's texture
    // trilinearly for this draw (its own filtering is restored after it).
    void draw_object_sampled(int index, bool anisotropic);
    void draw_subtree(Node& node, bool inherited_mirrored, int mode, int light, bool with_ambient,
                      size_t depth);
    // The uniforms of a light pass; `with_ambient` for the pass drawn in the
    // ambient pass's place.
    void set_light_pass_uniforms(const ShaderProgram& program, bool textured, int light,
                                 bool with_ambient);
    Camera& current_camera();
    const Material& object_material(const GeomObject& obj) const;
    void mult_parent_chain(int node_index, Matrix4& m, size_t depth);
    void animate_subtree(Node& node, float time, size_t depth);
    Node* find_node_depth_first(Node& node, const char* node_id, size_t depth);
    void bounds_of_subtree(Node& node, const char* node_id, bool take_all, Vector4& min,
                           Vector4& max, bool& taken, size_t depth);
    void set_visible_subtree(Node& node, bool value, size_t depth);
    // Fatal when a walk down the tree has gone deeper than there are nodes,
    // which only a cycle of child indices can do.
    void check_tree_depth(const Node& node, size_t depth) const;
    Node& child_node(const Node& node, size_t k) const;
};
