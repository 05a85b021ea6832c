// GeomObject's GL buffers: what create_buffers and update_clip put into the
// vertex and index buffers, read back from the driver.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <vector>

#include "scenemodel/scene_fixtures.h"
#include "support/gl_context.h"

namespace {
// Both offset and bytes count bytes, not elements: 432 bytes of float come back as 108 values.
// bytes must be a multiple of sizeof(T), because the driver writes that many bytes into a vector
// whose length was rounded down. The target is left unbound afterwards.
template <class T>
std::vector<T> read_buffer(GLenum target, GLuint name, int offset, int bytes) {
    std::vector<T> out(bytes / sizeof(T));
    glBindBufferARB(target, name);
    glGetBufferSubDataARB(target, offset, bytes, out.data());
    glBindBufferARB(target, 0);
    return out;
}

// Asks the driver for the allocated size, so the check does not rest on the object's own byte
// counts.
int buffer_size(GLenum target, GLuint name) {
    GLint size = 0;
    glBindBufferARB(target, name);
    glGetBufferParameterivARB(target, GL_BUFFER_SIZE_ARB, &size);
    glBindBufferARB(target, 0);
    return size;
}
}  // namespace

TEST(GeomObjectGl, BuffersHoldTheDeIndexedCorners) {
    test_gl_context(64, 64);
    Objects3D scene;
    GeomObject* cube = make_cube(scene);
    ASSERT_TRUE(cube->create_buffers());
    EXPECT_NE(cube->vertex_buffer, 0u);
    // 12 triangles of 3 corners give 36 corners; three 4-byte floats each make 432 bytes.
    EXPECT_EQ(cube->vertices_bytes, 36 * 3 * 4);
    EXPECT_EQ(cube->normals_bytes, 36 * 3 * 4);
    EXPECT_EQ(cube->texcoords_bytes, 36 * 2 * 4);
    EXPECT_FALSE(cube->vertex_data_dirty);
    EXPECT_FALSE(cube->index_data_dirty);
    EXPECT_TRUE(cube->buffer_allocated);
    // One buffer holds three blocks back to back, 8 floats a corner: positions from byte 0,
    // normals from 432, texture coordinates from 864, 1152 bytes in all.
    EXPECT_EQ(buffer_size(GL_ARRAY_BUFFER_ARB, cube->vertex_buffer), 36 * 8 * 4);
    EXPECT_EQ(read_buffer<float>(GL_ARRAY_BUFFER_ARB, cube->vertex_buffer, 0, cube->vertices_bytes),
              cube->buffer_vertices);
    EXPECT_EQ(read_buffer<float>(GL_ARRAY_BUFFER_ARB, cube->vertex_buffer, cube->vertices_bytes,
                                 cube->normals_bytes),
              cube->buffer_normals);
    EXPECT_EQ(read_buffer<float>(GL_ARRAY_BUFFER_ARB, cube->vertex_buffer,
                                 cube->vertices_bytes + cube->normals_bytes, cube->texcoords_bytes),
              cube->buffer_texcoords);
    EXPECT_EQ(read_buffer<unsigned int>(GL_ELEMENT_ARRAY_BUFFER_ARB, cube->index_buffer, 0,
                                        cube->indices_bytes),
              cube->buffer_indices);

    // A moved mesh reaches the buffer through update_clip.
    cube->mesh_ptr->vertices[0] = -7;
    // The write above goes straight into the mesh's array, so the test raises the flag itself
    // before update_clip.
    cube->vertex_data_dirty = true;
    EXPECT_TRUE(cube->update_clip());
    EXPECT_EQ(read_buffer<float>(GL_ARRAY_BUFFER_ARB, cube->vertex_buffer, 0, 4)[0], -7.0f);
}

TEST(GeomObjectGl, IndexBufferStartsAfterTheSkippedCorners) {
    test_gl_context(64, 64);
    Objects3D scene;
    GeomObject* stack = make_stack(scene, {3, 1, 4, 2});
    ASSERT_TRUE(stack->create_buffers());
    // Sorting by height puts the triangles in the order 1, 3, 0, 2, so the hidden ones form the
    // leading run of indices that clipping skips.
    stack->z_sort();
    stack->z_clip = true;
    stack->clip_from_bottom = 0.8f;  // hides the two lowest triangles
    EXPECT_TRUE(stack->update_clip());
    EXPECT_EQ(stack->skipped_indices_start, 6);
    // Only the 6 visible of 12 indices are uploaded, so the first visible one sits at byte 0, not
    // at skipped_indices_start.
    EXPECT_EQ(buffer_size(GL_ELEMENT_ARRAY_BUFFER_ARB, stack->index_buffer), 6 * 4);
    const std::vector<unsigned int> expected = {0, 1, 2, 6, 7, 8};  // tops 3 and 4
    EXPECT_EQ(read_buffer<unsigned int>(GL_ELEMENT_ARRAY_BUFFER_ARB, stack->index_buffer, 0, 24),
              expected);
    EXPECT_EQ(stack->draw_index_count(), 6);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}
