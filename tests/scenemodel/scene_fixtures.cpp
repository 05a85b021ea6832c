// Scenes built in code for the scene-model tests.
#include "scenemodel/scene_fixtures.h"

// Builds scenes directly in memory by appending records to the lists of an Objects3D and linking
// them through list indices. A node has to be in the scene before a child or an object can refer
// to it, and the first one appended becomes the master node. The cube, stack and strip builders
// add their nodes first, then hand plain float and index lists to add_object, which creates mesh
// and object as a pair. Matrices keep their translation in elements 12 to 14.
Matrix4 translation(float x, float y, float z) {
    Matrix4 m;
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

Node* add_node(Objects3D& scene, const char* id, int parent, const Matrix4& matrix) {
    Node* node = new Node();
    node->id = id;
    node->matrix = matrix;
    node->parent = parent;
    // Read before the append, so it is the position the node is about to take.
    node->this_index = (int)scene.nodes.size();
    scene.nodes.emplace_back(node);
    // A negative parent means none; any other value must be the index of a node already in the
    // scene, which is not checked here.
    if (parent >= 0) scene.nodes[parent]->children.push_back(node->this_index);
    if (!scene.master_node) scene.master_node = node;
    return node;
}

GeomObject* add_object(Objects3D& scene, Node* node, const char* id,
                       const std::vector<float>& vertices, const std::vector<float>& normals,
                       const std::vector<float>& texcoords, const std::vector<int>& ivertices,
                       const std::vector<int>& inormals, const std::vector<int>& itexcoords) {
    Mesh* mesh = new Mesh();
    mesh->id = id;
    mesh->vertices = vertices;
    mesh->normals = normals;
    mesh->texcoords = texcoords;
    mesh->vertices_stride = 3;
    // An attribute that is not supplied gets stride 0, as both do for make_stack.
    mesh->normals_stride = normals.empty() ? 0 : 3;
    mesh->texcoords_stride = texcoords.empty() ? 0 : 2;
    scene.meshes.emplace_back(mesh);
    GeomObject* obj = new GeomObject();
    obj->id = id;
    obj->mesh_id = (int)scene.meshes.size() - 1;
    obj->mesh_ptr = mesh;
    obj->ivertices = ivertices;
    obj->inormals = inormals;
    obj->itexcoords = itexcoords;
    scene.geom_objects.emplace_back(obj);
    if (node) node->objects.push_back((int)scene.geom_objects.size() - 1);
    return obj;
}

Animation* add_translation_x(Objects3D& scene, Node* node, std::initializer_list<float> times,
                             std::initializer_list<float> xs, int interpolation) {
    Animation* anim = new Animation();
    anim->id = "move";
    anim->target = node->id;
    anim->type = ANIMATION_TRANSLATION;
    anim->timeline = times;
    for (float x : xs) anim->translation.push_back(Vector4{x, 0, 0, 1});
    // Gives every key the same interpolation. The caller must pass as many offsets as times;
    // nothing here compares them.
    anim->interpolation.assign(times.size(), interpolation);
    scene.animations.emplace_back(anim);
    node->animations.push_back((int)scene.animations.size() - 1);
    return anim;
}

GeomObject* make_cube(Objects3D& scene, Node* node) {
    if (!scene.master_node) add_node(scene, "Master node", -1);
    if (!node) node = add_node(scene, "cube", 0);
    const std::vector<float> vertices = {-1, -1, -1, 1, -1, -1, 1, 1, -1, -1, 1, -1,
                                         -1, -1, 1,  1, -1, 1,  1, 1, 1,  -1, 1, 1};
    const std::vector<float> normals = {0, 0, -1, 0, 0, 1, 0, -1, 0, 1, 0, 0, 0, 1, 0, -1, 0, 0};
    const std::vector<float> texcoords = {0, 0, 1, 0, 1, 1, 0, 1};
    // Two triangles per face: bottom, top, front, right, back, left.
    const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                             {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    std::vector<int> iv, in, it;
    for (int f = 0; f < 6; f++) {
        // Splits the quad along its 0-2 diagonal. Face 1 is {4, 5, 6, 7} and becomes triangles 4,
        // 5, 6 and 4, 6, 7, each counter-clockwise seen from outside; the face number doubles as
        // the normal index.
        for (int corner : {0, 1, 2, 0, 2, 3}) {
            iv.push_back(faces[f][corner]);
            in.push_back(f);
            it.push_back(corner);
        }
    }
    return add_object(scene, node, "cube", vertices, normals, texcoords, iv, in, it);
}

GeomObject* make_stack(Objects3D& scene, std::initializer_list<float> tops) {
    if (!scene.master_node) add_node(scene, "Master node", -1);
    Node* node = add_node(scene, "stack", 0);
    std::vector<float> vertices;
    std::vector<int> iv;
    for (float top : tops) {
        // Triangles share no vertices, so each height stays independent. For tops {3, 1} the
        // second triangle starts at base 3 and uses vertices 3, 4 and 5.
        const int base = (int)vertices.size() / 3;
        for (float v : {0.0f, 0.0f, top - 1, 1.0f, 0.0f, top - 1, 0.0f, 0.0f, top})
            vertices.push_back(v);
        for (int k = 0; k < 3; k++) iv.push_back(base + k);
    }
    return add_object(scene, node, "stack", vertices, {}, {}, iv, {}, {});
}

// Needs an empty scene: the parents, joints, channels and controller below are linked by fixed
// indices counted from 0.
SkinnedStrip make_skinned_strip(Objects3D& scene) {
    SkinnedStrip s;
    add_node(scene, "Master node", -1);
    s.hip = add_node(scene, "hip", 0);
    s.knee = add_node(scene, "knee", 1, translation(0, 0, 1));
    s.skin_node = add_node(scene, "skin", 0);

    Animation* lift = new Animation();
    lift->id = "knee_translate";
    lift->target = "knee";
    lift->type = ANIMATION_TRANSLATION;
    lift->timeline = {0, 1};
    lift->translation = {Vector4{0, 0, 1, 1}, Vector4{0, 0, 1, 1}};
    lift->interpolation = {1, 1};
    scene.animations.emplace_back(lift);
    Animation* bend = new Animation();
    bend->id = "knee_rotate_x";
    bend->target = "knee";
    bend->type = ANIMATION_ROTATION;
    bend->axis = Vector4{1, 0, 0, 1};
    bend->timeline = {0, 1};
    bend->rotation_amount = {0, 90};
    bend->interpolation = {1, 1};
    scene.animations.emplace_back(bend);
    s.knee->animations = {0, 1};

    s.object = add_object(scene, s.skin_node, "strip", {0, 0, 0, 1, 0, 0, 0, 0, 2, 1, 0, 2},
                          {0, -1, 0, 0, -1, 0}, {}, {0, 1, 2, 1, 3, 2}, {0, 0, 0, 1, 1, 1}, {});
    Controller* ctrl = new Controller();
    ctrl->id = "strip_skin";
    ctrl->skin_source = "strip";
    ctrl->joints = {1, 2};
    ctrl->joint_strings = {"hip", "knee"};
    ctrl->weights = {1.0f, 0.5f};
    ctrl->vcounts = {1, 1, 1, 2};
    // Pairs of joint entry and weight index, consumed by vcounts: 1 + 1 + 1 + 2 pairs make 10
    // entries. The last vertex takes (1, 1) and (0, 1), so weight 0.5 on each joint.
    ctrl->v = {0, 0, 0, 0, 1, 0, 1, 1, 0, 1};
    // These undo the joints' rest positions: the knee stands at z = 1, so its inverse moves by -1
    // and the rest pose leaves the strip unchanged.
    ctrl->inv_bind_matrices = {Matrix4(), translation(0, 0, -1)};
    scene.controllers.emplace_back(ctrl);
    s.skin_node->controllers.push_back(0);
    s.controller = ctrl;
    // Must come after the mesh and index lists are set and before the first animate, because
    // skinning starts from the copies made here.
    s.object->prepare_skinning();
    return s;
}
