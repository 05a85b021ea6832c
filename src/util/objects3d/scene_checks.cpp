// Consistency checks shared by the scene loaders.
#include "util/objects3d/scene_checks.h"

#include "util/util/fatal.h"

namespace {

// Verifies that the index lists of an object and the influence data of a skin controller stay
// inside the data they refer to, ending in a fatal error at the first breach. The object check is
// driven by a table whose rows tie an index list to its mesh data and stride through pointers to
// members, so one loop serves all three kinds. The influence check settles the totals before it
// looks at single pairs. Neither check changes the records.
struct IndexListCheck {
    const std::vector<int> GeomObject::*list;
    const std::vector<float> Mesh::*data;
    int Mesh::*stride;
    const char* what;     // "Vertex"
    const char* entries;  // "vertices"
};

const IndexListCheck index_lists[3] = {
    {&GeomObject::ivertices, &Mesh::vertices, &Mesh::vertices_stride, "Vertex", "vertices"},
    {&GeomObject::inormals, &Mesh::normals, &Mesh::normals_stride, "Normal", "normals"},
    {&GeomObject::itexcoords, &Mesh::texcoords, &Mesh::texcoords_stride, "Texcoord", "texcoords"},
};

}  // namespace

void check_object_indices(const GeomObject& object, const char* where) {
    FATAL_IF_NULL(object.mesh_ptr);
    const Mesh& mesh = *object.mesh_ptr;
    const size_t corners = object.ivertices.size();
    if (corners % 3 != 0) FATAL("Vertex indices of %s are %zu, not 3 per triangle", where, corners);
    for (const IndexListCheck& l : index_lists) {
        const std::vector<int>& list = object.*l.list;
        // Only a list without entries may differ in length from the vertex list.
        if (list.empty()) continue;
        if (list.size() != corners)
            FATAL("%s indices of %s are %zu for %zu corners", l.what, where, list.size(), corners);
        const int stride = mesh.*l.stride;
        // A partial last entry does not count: 10 floats at stride 3 give 3 entries, indices 0 to
        // 2. A stride of 0 or less gives none, so every index fails instead of dividing by zero.
        const long long count = stride > 0 ? (long long)(mesh.*l.data).size() / stride : 0;
        for (int index : list)
            if (index < 0 || index >= count)
                FATAL("%s index %i in %s is out of range for %lld %s", l.what, index, where, count,
                      l.entries);
    }
}

void check_influences(const Controller& controller, const char* where) {
    long long pairs = 0;
    for (int count : controller.vcounts) {
        // Rejected by itself because a sum could hide it: counts 3 and -1 would match 2 pairs.
        if (count < 0) FATAL("%s has the negative influence count %i", where, count);
        pairs += count;
    }
    if (2 * pairs != (long long)controller.v.size())
        FATAL("%s has %zu entries in v for %lld (joint, weight) pairs", where, controller.v.size(),
              pairs);
    for (size_t p = 0; p + 1 < controller.v.size(); p += 2) {
        const int joint = controller.v[p], weight = controller.v[p + 1];
        if (joint < 0 || (size_t)joint >= controller.joints.size())
            FATAL("Joint index %i in v of %s is out of range for %zu joints", joint, where,
                  controller.joints.size());
        // Tested apart from joints, as the two lists may differ in length; a joint that no pair
        // names may lack a matrix.
        if ((size_t)joint >= controller.inv_bind_matrices.size())
            FATAL("Joint index %i in v of %s has no inverse bind matrix (%zu given)", joint, where,
                  controller.inv_bind_matrices.size());
        if (weight < 0 || (size_t)weight >= controller.weights.size())
            FATAL("Weight index %i in v of %s is out of range for %zu weights", weight, where,
                  controller.weights.size());
    }
}
