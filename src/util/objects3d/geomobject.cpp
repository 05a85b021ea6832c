// GeomObject arithmetic: rest pose for skinning, de-indexing into the buffer
// lists, the height order and the clip window. No OpenGL here.
#include "util/objects3d/geomobject.h"

#include <algorithm>
#include <cmath>

#include "util/objects3d/record_index.h"
#include "util/util/fatal.h"

void GeomObject::require_mesh() const {
    FATAL_ASSERT(mesh_id >= 0);
    FATAL_IF_NULL(mesh_ptr);
}

float GeomObject::vertex_height(int vertex) const {
    const Mesh& mesh = *mesh_ptr;
    const long long stride = mesh.vertices_stride;
    const long long count = stride > 0 ? (long long)mesh.vertices.size() / stride : 0;
    CHECK_RECORD_INDEX(vertex, count, "Vertex index", "object", id, "vertices");
    return mesh.vertices[stride * (vertex + 1) - 1];
}

void GeomObject::widen_z_range() {
    require_mesh();
    const Mesh& mesh = *mesh_ptr;
    const int vertex_count = mesh.vertices_stride > 0 ? (int)(mesh.vertices.size() / mesh.vertices_stride) : 0;
    for (int i = 0; i < vertex_count; i++) {
        const float h = vertex_height(i);
        if (h < min_z) min_z = h;
        if (h > max_z) max_z = h;
    }
}

void GeomObject::prepare_skinning() {
    require_mesh();
    if (!vertices_clean.empty()) return;
    const Mesh& mesh = *mesh_ptr;
    vertices_clean = mesh.vertices;
    if (mesh.normals.empty()) return;
    normals_clean = mesh.normals;
    if (inormals.size() != ivertices.size())
        FATAL("Object \"%s\" has %zu normal indices for %zu corners", id.c_str(), inormals.size(),
              ivertices.size());
    normals_from_vertex.assign(mesh.vertices.size(), std::vector<int>());
    for (size_t c = 0; c < ivertices.size(); c++) {
        CHECK_RECORD_INDEX(ivertices[c], normals_from_vertex.size(), "Vertex index", "object", id,
                           "vertex entries");
        normals_from_vertex[ivertices[c]].push_back(inormals[c]);
    }
}

namespace {
// One attribute of fill_buffer_lists: out gets `stride` floats of `source`
// per corner, picked by `indices`.
struct Attribute {
    const char* index_name;  // "Vertex index"
    const char* list_name;   // "vertex indices"
    const char* entries;     // "vertices"
};

void de_index(std::vector<float>& out, const std::vector<float>& source, int stride,
              const std::vector<int>& indices, size_t corners, const Attribute& attribute,
              const std::string& object_id) {
    if (stride <= 0 || indices.empty()) {
        out.clear();
        return;
    }
    if (indices.size() != corners)
        FATAL("Object \"%s\" has %zu %s for %zu corners", object_id.c_str(), indices.size(),
              attribute.list_name, corners);
    const size_t count = source.size() / (size_t)stride;
    out.resize(corners * (size_t)stride);
    float* dst = out.data();
    for (size_t j = 0; j < corners; j++) {
        CHECK_RECORD_INDEX(indices[j], count, attribute.index_name, "object", object_id,
                           attribute.entries);
        const float* src = source.data() + (size_t)indices[j] * (size_t)stride;
        for (int k = 0; k < stride; k++) *dst++ = src[k];
    }
}
}  // namespace

void GeomObject::fill_buffer_lists() {
    require_mesh();
    const Mesh& mesh = *mesh_ptr;
    const size_t corners = ivertices.size();
    de_index(buffer_vertices, mesh.vertices, mesh.vertices_stride, ivertices, corners,
             {"Vertex index", "vertex indices", "vertices"}, id);
    de_index(buffer_normals, mesh.normals, mesh.normals_stride, inormals, corners,
             {"Normal index", "normal indices", "normals"}, id);
    de_index(buffer_texcoords, mesh.texcoords, mesh.texcoords_stride, itexcoords, corners,
             {"Texcoord index", "texcoord indices", "texcoords"}, id);
    if (buffer_indices.size() != corners) {
        buffer_indices.resize(corners);
        for (size_t j = 0; j < corners; j++) buffer_indices[j] = (unsigned int)j;
    }
    measure_bounds();
}

void GeomObject::measure_bounds() {
    const int stride = mesh_ptr ? mesh_ptr->vertices_stride : 0;
    has_bounds = (stride == 2 || stride == 3) && !buffer_vertices.empty();
    if (!has_bounds) return;
    float low[3] = {buffer_vertices[0], buffer_vertices[1], 0.0f};
    float high[3] = {low[0], low[1], 0.0f};
    if (stride == 3) low[2] = high[2] = buffer_vertices[2];
    for (size_t i = 0; i + stride <= buffer_vertices.size(); i += (size_t)stride)
        for (int c = 0; c < stride; c++) {
            const float v = buffer_vertices[i + c];
            if (!std::isfinite(v)) {
                has_bounds = false;
                return;
            }
            low[c] = std::min(low[c], v);
            high[c] = std::max(high[c], v);
        }
    bounds_min = Vector4{low[0], low[1], low[2], 1};
    bounds_max = Vector4{high[0], high[1], high[2], 1};
}

void GeomObject::z_sort() {
    require_mesh();
    if (z_sorted) return;
    const size_t triangles = ivertices.size() / 3;
    triangle_heights.clear();
    triangle_heights.reserve(triangles);
    for (size_t t = 0; t < triangles; t++) {
        float h = -999999.0f;
        for (int k = 0; k < 3; k++) h = std::max(h, vertex_height(ivertices[3 * t + k]));
        triangle_heights.emplace_back(h, (int)(3 * t));
    }
    // Pairs order by height, then by first corner.
    std::sort(triangle_heights.begin(), triangle_heights.end());
    // Sorting may come before the first fill: the draw order then starts out
    // as the corners in order, which keeps the sort when the buffers are made.
    if (buffer_indices.size() != ivertices.size()) {
        buffer_indices.resize(ivertices.size());
        for (size_t j = 0; j < buffer_indices.size(); j++) buffer_indices[j] = (unsigned int)j;
    }
    for (size_t k = 0; k < triangles; k++) {
        const unsigned int a = (unsigned int)triangle_heights[k].second;
        buffer_indices[3 * k] = a;
        buffer_indices[3 * k + 1] = a + 1;
        buffer_indices[3 * k + 2] = a + 2;
    }
    z_sorted = true;
    index_data_dirty = true;
}

namespace {
// The largest sorted position p in 1 .. n-1 whose height is below x, or 0.
int clip_boundary(const std::vector<std::pair<float, int>>& heights, float x) {
    const auto below_end =
        std::lower_bound(heights.begin(), heights.end(), x,
                         [](const std::pair<float, int>& entry, float v) { return entry.first < v; });
    const int below = (int)(below_end - heights.begin());
    return below >= 2 ? below - 1 : 0;
}
}  // namespace

bool GeomObject::update_clip_data() {
    require_mesh();
    const bool dirty = vertex_data_dirty || index_data_dirty;
    if (dirty) {
        if (!z_clip) {
            skipped_indices_start = 0;
            skipped_indices_end = 0;
            // The index buffer may still start after corners a clip from
            // below left out; drawing every corner from it would read past
            // its end, so it is uploaded whole again.
            if (last_skipped_start != 0) {
                index_data_dirty = true;
                last_skipped_start = 0;
            }
            fill_buffer_lists();
            return true;
        }
    } else if (!z_clip) {
        return false;
    }

    // Unchanged fractions need no new window unless the lists were marked
    // dirty: clipping turned on again (a seek back into a building's rise)
    // finds the fractions it applied before, over lists refilled whole.
    if (!dirty && vertices_clean.empty() && clip_from_bottom == applied_clip_from_bottom &&
        clip_from_top == applied_clip_from_top)
        return false;

    if ((!vertices_clean.empty() && !z_range_fixed) || z_range_dirty) {
        widen_z_range();
        z_range_dirty = false;
    }

    FATAL_ASSERT(z_sorted);

    const float range = max_z - min_z;
    const float low = clip_from_bottom >= 0 ? min_z + range * clip_from_bottom : 0.0f;
    const float high = clip_from_top >= 0 ? max_z - range * clip_from_top : 0.0f;
    applied_clip_from_bottom = clip_from_bottom;
    applied_clip_from_top = clip_from_top;

    skipped_indices_end = 0;
    if (clip_from_top > 0)
        skipped_indices_end = (int)ivertices.size() - 3 * clip_boundary(triangle_heights, high);
    skipped_indices_start = 0;
    if (clip_from_bottom > 0) skipped_indices_start = 3 * clip_boundary(triangle_heights, low);
    if (skipped_indices_start != last_skipped_start) {
        index_data_dirty = true;
        last_skipped_start = skipped_indices_start;
    }

    fill_buffer_lists();
    return true;
}
