// Vertex data of a geometry (Mesh) and one triangle list drawn from it
// (GeomObject), with the object's GPU buffers and its height clipping.
//
// Both records are created by the scene loaders and owned by their Objects3D
// (`meshes`, `geom_objects`); they are never moved or released while it
// exists, so `mesh_ptr` stays valid. A mesh is shared by every object that
// points to it: skinning rewrites the mesh's vertices and normals, while the
// rest pose stays in the object's `vertices_clean` and `normals_clean`.
//
// Drawing uses a de-indexed vertex buffer (one position, normal and texcoord
// per triangle corner: the bytes of buffer_vertices, then buffer_normals at
// offset vertices_bytes, then buffer_texcoords) and an index buffer of 32-bit
// corner numbers in draw order. Height clipping sorts the triangles by their
// highest vertex and leaves out a window of the object's height range from
// below and from above, so a building can rise out of the ground.
//
// geomobject.cpp holds the arithmetic (rest pose, de-indexing, sorting and
// the clip window), geomobject_buffers.cpp the OpenGL buffer work.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "util/matrix/matrix.h"

struct Mesh {
    std::string id;                  // geometry id (lower case)
    std::vector<float> vertices;     // vertices_stride floats per vertex
    std::vector<float> normals;      // normals_stride floats per normal
    std::vector<float> texcoords;    // texcoords_stride floats each
    int vertices_stride = 0;         // 3 in practice; skinning requires 3
    int normals_stride = 0;          // skinning requires 3
    int texcoords_stride = 0;
    // Loader bookkeeping: the sources named by the primitive's inputs.
    std::string vertex_input_source;
    std::string position_source;
    std::string normal_source;
    std::string texcoord_source;
    // Position of each input's index inside a corner tuple; -1 = no such input.
    int offvertex = -1;
    int offnormal = -1;
    int offtexcoord = -1;
    int stride = 1;                  // integers per corner tuple
};

struct GeomObject {
    bool visible = true;
    std::string id;                  // the id of its mesh
    std::string material = "dummy";  // material name
    std::vector<int> ivertices;      // vertex index per corner, 3 corners per triangle
    std::vector<int> inormals;       // normal index per corner, or empty
    std::vector<int> itexcoords;     // texcoord index per corner, or empty
    int mesh_id = -1;                // index of its Mesh in the scene's meshes
    int material_index = 0;          // index into the scene's materials
    bool textured = false;           // drawn with its material's texture
    Mesh* mesh_ptr = nullptr;        // the same mesh as meshes[mesh_id]; not owned
    // Skinned objects only (prepare_skinning): the rest pose, and for each
    // entry of the mesh's vertices the normal indices its corners carry (only
    // the first vertex-count lists are used).
    std::vector<float> vertices_clean;
    std::vector<float> normals_clean;
    std::vector<std::vector<int>> normals_from_vertex;
    int skipped_indices_start = 0;   // draw indices left out at the start
    int skipped_indices_end = 0;     // draw indices left out at the end
    Matrix4 transform;               // multiplied onto the modelview before drawing
    unsigned int vertex_buffer = 0;  // GL buffer name; 0 = not created
    unsigned int index_buffer = 0;   // GL buffer name; 0 = not created
    bool vertex_data_dirty = true;   // vertex_buffer must be refilled and uploaded
    bool buffer_allocated = false;   // vertex_buffer storage exists
    bool index_data_dirty = true;    // index_buffer must be uploaded
    std::vector<float> buffer_vertices;   // de-indexed positions per corner
    std::vector<float> buffer_normals;    // de-indexed normals per corner
    std::vector<float> buffer_texcoords;  // de-indexed texcoords per corner
    std::vector<unsigned int> buffer_indices;  // draw order of the corners
    // The box around buffer_vertices as last filled, in the object's own
    // space (Objects3D::visible_window_box bounds a scene's pixels with it);
    // set only for positions of 2 or 3 components.
    bool has_bounds = false;
    Vector4 bounds_min;
    Vector4 bounds_max;
    int vertices_bytes = 0;          // also the byte offset of the normals
    int normals_bytes = 0;
    int texcoords_bytes = 0;
    int indices_bytes = 0;
    bool z_clip = false;             // height clipping is active
    // Per triangle: its highest vertex z and its first corner, sorted.
    std::vector<std::pair<float, int>> triangle_heights;
    float clip_from_bottom = -1;     // fraction of the z range hidden from below; <= 0 none
    float clip_from_top = -50;       // fraction of the z range hidden from above; <= 0 none
    float min_z = 1e9f;              // lowest vertex z of the mesh (only ever widened)
    float max_z = -1e9f;             // highest vertex z of the mesh
    float applied_clip_from_bottom = -1;  // the clip fractions at the last recomputation
    float applied_clip_from_top = -50;
    int last_skipped_start = 0;      // skipped_indices_start at the last index upload
    bool z_range_dirty = true;       // min_z and max_z must be recomputed
    // min_z and max_z already cover every pose of the object's animation
    // (Objects3D::fix_z_range_over_animation): a moving mesh no longer
    // widens them frame by frame, so a clip's boundary does not depend on
    // which frames were drawn before.
    bool z_range_fixed = false;
    bool z_sorted = false;           // triangle_heights and buffer_indices in height order

    // Widens min_z and max_z by the heights of the mesh's current vertices.
    void widen_z_range();

    // Keeps a rest-pose copy of the mesh and, per vertex, the normal indices
    // used with it. Runs once: a second call (a geometry instanced by several
    // controllers) does nothing.
    void prepare_skinning();
    // Fills the buffer lists, creates both GL buffers and uploads them; false
    // when GL gave no buffer name. Needs a GL context.
    bool create_buffers();
    // Uploads whatever is dirty; always true. Needs a GL context.
    bool upload_buffers();
    // Brings the clip window and the buffers up to date before a draw, then
    // uploads what changed; true to go on drawing. Needs a GL context.
    bool update_clip();
    // Sorts the triangles by their highest vertex, lowest first, and rewrites
    // the draw order; done once. Required before z_clip is switched on.
    void z_sort();

    // The arithmetic half of update_clip: recomputes the clip window and
    // refills the buffer lists when needed; true when the buffers are then
    // to be uploaded, false when nothing changed.
    bool update_clip_data();
    // De-indexes the mesh's current data into the three buffer lists (one
    // entry per corner; an attribute with stride 0 or without an index list
    // contributes nothing) and makes buffer_indices 0, 1, 2, ... unless it
    // already holds one entry per corner.
    void fill_buffer_lists();
    // Sets has_bounds, bounds_min and bounds_max from buffer_vertices; a
    // position that is not finite leaves the object without bounds (never
    // culled). fill_buffer_lists calls it.
    void measure_bounds();
    // Number of indices a draw uses; 0 when the windows from below and from
    // above overlap.
    int draw_index_count() const {
        const int count = (int)buffer_indices.size() - skipped_indices_start - skipped_indices_end;
        return count > 0 ? count : 0;
    }
    // The last component of vertex `vertex` of the mesh (z of a position).
    float vertex_height(int vertex) const;
    // Fatal unless the object has its mesh.
    void require_mesh() const;
};
