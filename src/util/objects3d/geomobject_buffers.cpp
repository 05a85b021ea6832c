// GeomObject's OpenGL buffers: created on the first draw, then updated in
// place. The vertex storage is allocated once with the dynamic-draw hint so a
// skinned object can be re-uploaded every frame without reallocation; the
// index storage is replaced on each index upload.
#include <GL/glew.h>

#include "util/objects3d/geomobject.h"

bool GeomObject::create_buffers() {
    require_mesh();
    fill_buffer_lists();
    glGenBuffersARB(1, &vertex_buffer);
    glGenBuffersARB(1, &index_buffer);
    if (vertex_buffer == 0 || index_buffer == 0) return false;
    vertices_bytes = (int)(buffer_vertices.size() * sizeof(float));
    normals_bytes = (int)(buffer_normals.size() * sizeof(float));
    texcoords_bytes = (int)(buffer_texcoords.size() * sizeof(float));
    indices_bytes = (int)(buffer_indices.size() * sizeof(unsigned int));
    return upload_buffers();
}

bool GeomObject::upload_buffers() {
    require_mesh();
    const Mesh& mesh = *mesh_ptr;
    if (vertex_data_dirty) {
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, vertex_buffer);
        if (!buffer_allocated) {
            glBufferDataARB(GL_ARRAY_BUFFER_ARB, vertices_bytes + normals_bytes + texcoords_bytes,
                            nullptr, GL_DYNAMIC_DRAW_ARB);
            buffer_allocated = true;
        }
        // Each region is uploaded whole: drawing needs every corner the index
        // buffer still refers to. The sizes are those the storage was made for.
        if (mesh.vertices_stride != 0 && vertices_bytes > 0)
            glBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 0, vertices_bytes, buffer_vertices.data());
        if (mesh.normals_stride != 0 && normals_bytes > 0)
            glBufferSubDataARB(GL_ARRAY_BUFFER_ARB, vertices_bytes, normals_bytes,
                               buffer_normals.data());
        if (mesh.texcoords_stride != 0 && texcoords_bytes > 0)
            glBufferSubDataARB(GL_ARRAY_BUFFER_ARB, vertices_bytes + normals_bytes,
                               texcoords_bytes, buffer_texcoords.data());
        vertex_data_dirty = false;
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    }
    if (index_data_dirty) {
        glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, index_buffer);
        const int skipped_bytes = (int)sizeof(unsigned int) * skipped_indices_start;
        glBufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, indices_bytes - skipped_bytes,
                        buffer_indices.data() + skipped_indices_start, GL_DYNAMIC_DRAW_ARB);
        index_data_dirty = false;
        glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    }
    return true;
}

bool GeomObject::update_clip() {
    require_mesh();
    if (!update_clip_data()) return true;
    return upload_buffers();
}
