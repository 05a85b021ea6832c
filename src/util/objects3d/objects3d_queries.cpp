// Finding things in a loaded scene by id and changing them: node matrices
// and bounds, visibility, objects and materials, moves of the master node.
#include <cmath>
#include <cstring>

#include "util/objects3d/objects3d.h"
#include "util/objects3d/record_index.h"
#include "util/util/fatal.h"

// Child indexes resolve into nodes, so a path that repeats no node goes at most nodes.size() steps
// below its start. With 3 nodes, depth 3 still passes and depth 4 is fatal, which ends a walk that
// would otherwise recurse forever.
void Objects3D::check_tree_depth(const Node& node, size_t depth) const {
    if (depth > nodes.size())
        FATAL("Node tree of %s has a cycle through node \"%s\"", file_name.c_str(),
              node.id.c_str());
}

// Children are stored as indexes into nodes, and a bad one is fatal here instead of being
// followed. The position k itself is not checked: callers keep it below children.size().
Node& Objects3D::child_node(const Node& node, size_t k) const {
    const int child = node.children[k];
    CHECK_RECORD_INDEX(child, nodes.size(), "Child index", "node", node.id, "nodes");
    return *nodes[child];
}

// Recurses to the topmost parent first and multiplies on the way back, so outer matrices stand to
// the left. For node 5 with parent 2, whose parent is 0, m becomes m * M2 * M5.
void Objects3D::mult_parent_chain(int node_index, Matrix4& m, size_t depth) {
    const Node& node = *nodes[node_index];
    if (depth > nodes.size())
        FATAL("Parents of node \"%s\" in %s form a cycle", node.id.c_str(), file_name.c_str());
    // The chain stops below the master node (or at a parent that names no node).
    if (node.parent > 0 && (size_t)node.parent < nodes.size())
        mult_parent_chain(node.parent, m, depth + 1);
    // m is both the left factor and the result, so the product reads a copy.
    const Matrix4 before = m;
    mat_multiply(before, node.matrix, m);
}

// Multiplies onto whatever m already holds; a caller that wants the node's matrix alone sets m to
// identity first, as get_node_matrix does.
void Objects3D::mult_node_matrix(int node_index, Matrix4& m) {
    FATAL_ASSERT(nodes.size() > 0);
    CHECK_RECORD_INDEX(node_index, nodes.size(), "Node index", "scene", file_name, "nodes");
    mult_parent_chain(node_index, m, 0);
}

// A node is tested before its children, and children in stored order, so the first of several
// equal ids wins. Hidden and disabled nodes are found too; null means no match.
Node* Objects3D::find_node_depth_first(Node& node, const char* node_id, size_t depth) {
    check_tree_depth(node, depth);
    if (node.id == node_id) return &node;
    for (size_t k = 0; k < node.children.size(); k++) {
        Node* found = find_node_depth_first(child_node(node, k), node_id, depth + 1);
        if (found) return found;
    }
    return nullptr;
}

// The node is found through the children lists, but its matrix is built from the parent links, so
// both must describe the same tree. A node that the master does not reach counts as missing, even
// if nodes holds it.
void Objects3D::get_node_matrix(Matrix4& m, const char* node_id) {
    if (nodes.empty()) FATAL("%s called on scene with no nodes yet!", "Objects3D::get_node_matrix");
    mat_identity(m);
    FATAL_IF_NULL(master_node);
    Node* node = find_node_depth_first(*master_node, node_id, 0);
    if (!node) FATAL("Couldn't find node %s!", node_id);
    FATAL_ASSERT(node->this_index >= 0);
    mult_node_matrix(node->this_index, m);
}

// Only widens min and max, so the caller sets their start values. The walk goes on after a match,
// so all nodes with the id count, and taken is set even if they hold no vertices. Visibility plays
// no part.
void Objects3D::bounds_of_subtree(Node& node, const char* node_id, bool take_all, Vector4& min,
                                  Vector4& max, bool& taken, size_t depth) {
    check_tree_depth(node, depth);
    const bool take = take_all || (node_id && node.id == node_id);
    if (take) {
        taken = true;
        // Of two nodes with the same id, the first one's matrix is used.
        Matrix4 world;
        get_node_matrix(world, node.id.c_str());
        for (int object_index : node.objects) {
            CHECK_RECORD_INDEX(object_index, geom_objects.size(), "Object index", "node", node.id,
                               "objects");
            const GeomObject* obj = geom_objects[object_index].get();
            FATAL_IF_NULL(obj->mesh_ptr);
            const std::vector<float>& vertices = obj->mesh_ptr->vertices;
            // Positions are read as three floats per vertex.
            for (int k : obj->ivertices) {
                // Ten floats make three whole vertices, so indexes 0 to 2 pass. Only vertices the
                // object refers to count, not the rest of its mesh.
                CHECK_RECORD_INDEX(k, vertices.size() / 3, "Vertex index", "object", obj->id,
                                   "vertices");
                Vector4 p{vertices[3 * (size_t)k], vertices[3 * (size_t)k + 1],
                          vertices[3 * (size_t)k + 2], 1};
                mat_transform_point(world, p);
                min.x = fminf(min.x, p.x);
                min.y = fminf(min.y, p.y);
                min.z = fminf(min.z, p.z);
                max.x = fmaxf(max.x, p.x);
                max.y = fmaxf(max.y, p.y);
                max.z = fmaxf(max.z, p.z);
            }
        }
    }
    // Passing take, not take_all, brings in everything below a matched node whatever its id.
    for (size_t k = 0; k < node.children.size(); k++)
        bounds_of_subtree(child_node(node, k), node_id, take, min, max, taken, depth + 1);
}

// The box starts inside out, so the first vertex replaces both corners, provided coordinates stay
// within 999999 of zero. A node without vertices leaves it that way. A null id takes the whole
// tree.
void Objects3D::get_bounds(const char* node_id, Vector4& min, Vector4& max) {
    min = Vector4{999999, 999999, 999999, 1};
    max = Vector4{-999999, -999999, -999999, 1};
    FATAL_IF_NULL(master_node);
    bool taken = false;
    bounds_of_subtree(*master_node, node_id, node_id == nullptr, min, max, taken, 0);
    if (!taken) FATAL("Couldn't find node %s!", node_id);
}

// An id that is not found is fatal. A node without vertices returns the inside-out box, which
// leaves the union unchanged; an empty list returns that box itself.
void Objects3D::get_bounds_of_list(const std::vector<std::string>& node_ids, Vector4& min,
                                   Vector4& max) {
    min = Vector4{999999, 999999, 999999, 1};
    max = Vector4{-999999, -999999, -999999, 1};
    for (const std::string& node_id : node_ids) {
        Vector4 node_min, node_max;
        get_bounds(node_id.c_str(), node_min, node_max);
        min.x = fminf(min.x, node_min.x);
        min.y = fminf(min.y, node_min.y);
        min.z = fminf(min.z, node_min.z);
        max.x = fmaxf(max.x, node_max.x);
        max.y = fmaxf(max.y, node_max.y);
        max.z = fmaxf(max.z, node_max.z);
    }
}

// The size is the diagonal of the bounding box: extents of 3, 4 and 12 give 13.
float Objects3D::get_size(const char* node_id) {
    Vector4 min, max;
    get_bounds(node_id, min, max);
    const float dx = max.x - min.x, dy = max.y - min.y, dz = max.z - min.z;
    return sqrtf(dx * dx + dy * dy + dz * dz);
}

// This is the middle of the box, not the mean of the vertices: x from -2 to 6 gives 2 however the
// vertices are spread.
Vector4 Objects3D::get_center(const char* node_id) {
    Vector4 min, max;
    get_bounds(node_id, min, max);
    return Vector4{(min.x + max.x) / 2, (min.y + max.y) / 2, (min.z + max.z) / 2, 1};
}

// Goes through the flat list, so every node with the id changes. Children keep their own flag and
// are still drawn, since draw_subtree stops its descent only at a disabled node.
void Objects3D::set_node_visible(const char* node_id, bool value) {
    FATAL_ASSERT(nodes.size() > 0);
    bool found = false;
    for (const std::unique_ptr<Node>& node : nodes) {
        if (node->id == node_id) {
            node->visible = value;
            found = true;
        }
    }
    if (!found) FATAL("Couldn't find node %s!\n", node_id);
}

// Leaves enabled alone, so a disabled node stays undrawn even when made visible here.
void Objects3D::set_visible_subtree(Node& node, bool value, size_t depth) {
    check_tree_depth(node, depth);
    node.visible = value;
    for (size_t k = 0; k < node.children.size(); k++)
        set_visible_subtree(child_node(node, k), value, depth + 1);
}

// A null node stands for the master node; in a scene without one the call does nothing.
void Objects3D::set_subtree_visible(bool value, Node* node) {
    if (!node) node = master_node;
    if (node) set_visible_subtree(*node, value, 0);
}

// Changes the master's own matrix, which drawing applies to everything below it. Matrices from
// get_node_matrix for nodes below the master do not show the turn.
void Objects3D::rotate_master_node() {
    FATAL_IF_NULL(master_node);
    mat_rotate(master_node->matrix, 90.0f, 0, 0, 1);
}

// Moves along the master's own y axis, so earlier turns and scaling count. From translation (5, 0,
// 0), a distance of 2 leads to (5, 2, 0) when unrotated, but to (3, 0, 0) when local y points
// along -x.
void Objects3D::move_master_node(float distance) {
    FATAL_IF_NULL(master_node);
    Matrix4& m = master_node->matrix;
    Vector4 t;
    mat_transform(m, Vector4{0, distance, 0, 1}, t);
    // Elements 12 to 14 are the translation; the rest of the matrix keeps its rotation and scale.
    m[12] = t.x;
    m[13] = t.y;
    m[14] = t.z;
}

// The scene keeps ownership of the returned object.
GeomObject* Objects3D::get_geom_object(int index) {
    if (index < 0 || (size_t)index >= geom_objects.size())
        FATAL("Failed assert geom_objects.size() > i");
    return geom_objects[index].get();
}

// Returns the first object with the id and never null, as a missing one is fatal.
GeomObject* Objects3D::find_geom_object(const char* object_id) {
    for (const std::unique_ptr<GeomObject>& obj : geom_objects)
        if (obj->id == object_id) return obj.get();
    FATAL("Can't find %s\n", object_id);
}

// Takes ownership, so newmat must come from new and be added only once. Appending keeps the
// material indexes held by objects valid.
void Objects3D::add_material(Material* newmat) {
    FATAL_IF_NULL(newmat);
    materials.emplace_back(newmat);
}

Material* Objects3D::get_material(const char* material_id) {
    for (const std::unique_ptr<Material>& material : materials)
        if (material->id == material_id) return material.get();
    FATAL("Couldn't find material %s", material_id);
}

// Changes every material with the id but not the textured flag of objects, which set_textured
// sets. The material does not own the texture, so it must outlive its use in drawing.
void Objects3D::set_material_texture(const char* material_id, Texture* texture) {
    bool found = false;
    for (const std::unique_ptr<Material>& material : materials) {
        if (material->id == material_id) {
            material->texture = texture;
            found = true;
        }
    }
    if (!found) FATAL("Couldn't find material %s", material_id);
}

// The first material with the id goes to all objects with theirs. Index and name are set together
// because drawing goes by the index alone.
void Objects3D::assign_material(const char* object_id, const char* material_id) {
    int index = -1;
    for (size_t i = 0; i < materials.size() && index < 0; i++)
        if (materials[i]->id == material_id) index = (int)i;
    if (index < 0) FATAL("Material matching %s not found!", material_id);
    bool found = false;
    for (const std::unique_ptr<GeomObject>& obj : geom_objects) {
        if (obj->id == object_id) {
            obj->material_index = index;
            obj->material = materials[index]->id;
            found = true;
        }
    }
    if (!found) FATAL("Couldn't find any objects matching %s!", object_id);
}

// From the next draw on, the object uses the textured programs, and its material must have a
// texture by then or drawing it is fatal.
void Objects3D::set_textured(const char* object_id) {
    bool found = false;
    for (const std::unique_ptr<GeomObject>& obj : geom_objects) {
        if (obj->id == object_id) {
            obj->textured = true;
            found = true;
        }
    }
    if (!found) FATAL("Couldn't find any objects matching %s!", object_id);
}

// Adds color_add to both emission and ambient, as drawing does when it hands them to GL. With
// emission 0, color_add 0.1, global ambient 0.2 and ambient 0.4, a channel comes to 0.1 + 0.2 *
// 0.5 = 0.2.
bool ambient_pass_is_dim(const Material& material, const Vector4& global_ambient) {
    const Vector4& e = material.emission;
    const Vector4& a = material.ambient;
    const Vector4& add = material.color_add;
    const float channels[3] = {
        e.x + add.x + global_ambient.x * (a.x + add.x),
        e.y + add.y + global_ambient.y * (a.y + add.y),
        e.z + add.z + global_ambient.z * (a.z + add.z),
    };
    // One bright channel is enough to keep anisotropic lookups; a value exactly at the limit still
    // counts as dim.
    for (float c : channels)
        if (c > DIM_AMBIENT_PASS) return false;
    return true;
}
