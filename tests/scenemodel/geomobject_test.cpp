// Geometry preparation without a window: de-indexing, the height order, the
// clip window and the rest pose kept for skinning.
#include <gtest/gtest.h>

#include <limits>

#include "scenemodel/scene_fixtures.h"
#include "support/death.h"

TEST(GeomObject, CubeDeIndexesToOneEntryPerCorner) {
    Objects3D scene;
    GeomObject* cube = make_cube(scene);
    cube->fill_buffer_lists();
    ASSERT_EQ(cube->buffer_indices.size(), 36u);
    for (unsigned int j = 0; j < 36; j++) EXPECT_EQ(cube->buffer_indices[j], j);
    EXPECT_EQ(cube->buffer_vertices.size(), 36u * 3);
    EXPECT_EQ(cube->buffer_normals.size(), 36u * 3);
    EXPECT_EQ(cube->buffer_texcoords.size(), 36u * 2);
    // Corner 7 is the second corner of the top face's first triangle: vertex 5
    // (1, -1, 1), normal 1 (0, 0, 1), texcoord 1 (1, 0).
    EXPECT_EQ(cube->buffer_vertices[21], 1.0f);
    EXPECT_EQ(cube->buffer_vertices[22], -1.0f);
    EXPECT_EQ(cube->buffer_vertices[23], 1.0f);
    EXPECT_EQ(cube->buffer_normals[23], 1.0f);
    EXPECT_EQ(cube->buffer_texcoords[14], 1.0f);
    EXPECT_EQ(cube->buffer_texcoords[15], 0.0f);
    EXPECT_EQ(cube->draw_index_count(), 36);
}

TEST(GeomObject, ZSortPutsTheLowestTopFirst) {
    Objects3D scene;
    GeomObject* stack = make_stack(scene, {3, 1, 4, 2, 1});
    stack->fill_buffer_lists();
    stack->index_data_dirty = false;
    stack->z_sort();
    // Heights 1 (triangles 1 and 4, by first corner), 2, 3, 4.
    const unsigned int expected[] = {3, 4, 5, 12, 13, 14, 9, 10, 11, 0, 1, 2, 6, 7, 8};
    ASSERT_EQ(stack->buffer_indices.size(), 15u);
    for (int j = 0; j < 15; j++) EXPECT_EQ(stack->buffer_indices[j], expected[j]) << j;
    EXPECT_TRUE(stack->z_sorted);
    EXPECT_TRUE(stack->index_data_dirty);
    EXPECT_EQ(stack->triangle_heights.front().first, 1.0f);
    EXPECT_EQ(stack->triangle_heights.back().first, 4.0f);
    // The vertex lists are untouched; a sort before the first fill survives it.
    Objects3D early;
    GeomObject* unsorted = make_stack(early, {2, 1});
    unsorted->z_sort();
    unsorted->fill_buffer_lists();
    EXPECT_EQ(unsorted->buffer_indices[0], 3u);
    EXPECT_EQ(unsorted->buffer_vertices[2], 1.0f);
}

TEST(GeomObject, ClipWindow) {
    struct Case {
        float bottom, top;
        int skipped_start, skipped_end;
    };
    // Tops 1, 2, 3, 4 over the z range 0..4. A boundary is the largest sorted
    // position from 1 on whose height is below the clip height, else 0.
    const Case cases[] = {
        {-1, 1, 0, 12},     // everything hidden from above
        {-1, 0, 0, 0},      // nothing hidden
        {-1, 0.5f, 0, 12},  // high 2: only position 0 is below, so the boundary is 0
        {-1, 0.2f, 0, 6},   // high 3.2: boundary 2
        {0.8f, -50, 6, 0},  // low 3.2: boundary 2
        {0.5f, 0.2f, 0, 6}, // low 2: boundary 0
        {0.8f, 0.8f, 6, 12},  // overlapping windows draw nothing
    };
    for (const Case& c : cases) {
        Objects3D scene;
        GeomObject* stack = make_stack(scene, {3, 1, 4, 2});
        stack->fill_buffer_lists();
        stack->z_sort();
        stack->z_clip = true;
        stack->clip_from_bottom = c.bottom;
        stack->clip_from_top = c.top;
        EXPECT_TRUE(stack->update_clip_data());
        EXPECT_EQ(stack->skipped_indices_start, c.skipped_start) << c.bottom << " " << c.top;
        EXPECT_EQ(stack->skipped_indices_end, c.skipped_end) << c.bottom << " " << c.top;
        EXPECT_EQ(stack->min_z, 0.0f);
        EXPECT_EQ(stack->max_z, 4.0f);
        EXPECT_EQ(stack->applied_clip_from_top, c.top);
        const int expected_count = 12 - c.skipped_start - c.skipped_end;
        EXPECT_EQ(stack->draw_index_count(), expected_count > 0 ? expected_count : 0);
        EXPECT_EQ(stack->last_skipped_start, c.skipped_start);
    }
}

TEST(GeomObject, ClipRecomputesOnlyOnChange) {
    Objects3D scene;
    GeomObject* stack = make_stack(scene, {3, 1, 4, 2});
    // A fresh object has its clip fractions equal to the applied ones.
    EXPECT_EQ(stack->clip_from_bottom, stack->applied_clip_from_bottom);
    EXPECT_EQ(stack->clip_from_top, stack->applied_clip_from_top);
    stack->fill_buffer_lists();
    stack->z_sort();
    stack->vertex_data_dirty = stack->index_data_dirty = false;  // as after an upload
    stack->z_clip = true;
    EXPECT_FALSE(stack->update_clip_data());

    stack->clip_from_bottom = 0.8f;
    EXPECT_TRUE(stack->update_clip_data());
    EXPECT_TRUE(stack->index_data_dirty);  // the start moved
    stack->index_data_dirty = false;
    EXPECT_FALSE(stack->update_clip_data());

    // With clipping off and nothing dirty nothing happens; when dirty the
    // skipped counts are reset and the lists refilled.
    stack->z_clip = false;
    EXPECT_FALSE(stack->update_clip_data());
    stack->vertex_data_dirty = true;
    EXPECT_TRUE(stack->update_clip_data());
    EXPECT_EQ(stack->skipped_indices_start, 0);
    EXPECT_EQ(stack->skipped_indices_end, 0);
    // The index buffer started after 6 corners: it is uploaded whole again,
    // so a draw of all corners stays inside it.
    EXPECT_TRUE(stack->index_data_dirty);
    EXPECT_EQ(stack->last_skipped_start, 0);

    // Clipping on again with the fractions it applied before (a seek back
    // into a building's rise marks the lists dirty): the window is back.
    stack->vertex_data_dirty = stack->index_data_dirty = false;
    stack->z_clip = true;
    stack->vertex_data_dirty = stack->index_data_dirty = true;
    EXPECT_TRUE(stack->update_clip_data());
    EXPECT_EQ(stack->skipped_indices_start, 6);
    EXPECT_EQ(stack->draw_index_count(), 6);
}

TEST(GeomObject, SingleTriangleWithTopClipDrawsNothing) {
    Objects3D scene;
    GeomObject* one = make_stack(scene, {5});
    one->fill_buffer_lists();
    one->z_sort();
    one->z_clip = true;
    one->clip_from_top = 0.01f;
    one->update_clip_data();
    EXPECT_EQ(one->skipped_indices_end, 3);
    EXPECT_EQ(one->draw_index_count(), 0);
}

TEST(GeomObject, PrepareSkinningCopiesTheRestPoseOnce) {
    Objects3D scene;
    GeomObject* cube = make_cube(scene);
    cube->prepare_skinning();
    EXPECT_EQ(cube->vertices_clean, cube->mesh_ptr->vertices);
    EXPECT_EQ(cube->normals_clean, cube->mesh_ptr->normals);
    ASSERT_EQ(cube->normals_from_vertex.size(), 24u);  // one list per float
    // Vertex 0 is used by the bottom (normal 0), front (2) and left (5)
    // faces, in corner order with repetitions.
    const std::vector<int> expected = {0, 0, 2, 2, 5};
    EXPECT_EQ(cube->normals_from_vertex[0], expected);
    cube->mesh_ptr->vertices[0] = 42;
    cube->prepare_skinning();
    EXPECT_EQ(cube->vertices_clean[0], -1.0f);
}

TEST(GeomObjectDeathTest, FatalCases) {
    Objects3D scene;
    GeomObject* stack = make_stack(scene, {1, 2});
    stack->fill_buffer_lists();
    stack->z_clip = true;
    stack->clip_from_top = 0.5f;
    EXPECT_FATAL(stack->update_clip_data(), "Failed assert z_sorted");

    GeomObject orphan;
    EXPECT_FATAL(orphan.z_sort(), "Failed assert mesh_id >= 0");
    orphan.mesh_id = 0;
    EXPECT_FATAL(orphan.prepare_skinning(), "mesh_ptr is NULL");

    // An index past the mesh is fatal where it is met.
    stack->ivertices[4] = 6;
    EXPECT_FATAL(stack->fill_buffer_lists(),
                 "Vertex index 6 of object \"stack\" is out of range for 6 vertices");
    EXPECT_FATAL(stack->z_sort(),
                 "Vertex index 6 of object \"stack\" is out of range for 6 vertices");
    GeomObject* cube = make_cube(scene);
    cube->inormals.pop_back();
    EXPECT_FATAL(cube->fill_buffer_lists(),
                 "Object \"cube\" has 35 normal indices for 36 corners");
}

TEST(GeomObject, BoundsFollowTheFilledPositionsAndNeedFiniteOnes) {
    Objects3D scene;
    GeomObject* cube = make_cube(scene);
    EXPECT_FALSE(cube->has_bounds);  // nothing filled yet
    cube->fill_buffer_lists();
    ASSERT_TRUE(cube->has_bounds);
    for (float v : {cube->bounds_min.x, cube->bounds_min.y, cube->bounds_min.z}) EXPECT_EQ(v, -1.0f);
    for (float v : {cube->bounds_max.x, cube->bounds_max.y, cube->bounds_max.z}) EXPECT_EQ(v, 1.0f);

    // Skinning rewrites the mesh: the next fill's box is the new one.
    Mesh& mesh = *cube->mesh_ptr;
    for (size_t i = 2; i < mesh.vertices.size(); i += 3) mesh.vertices[i] *= 3.0f;
    cube->fill_buffer_lists();
    ASSERT_TRUE(cube->has_bounds);
    EXPECT_EQ(cube->bounds_min.z, -3.0f);
    EXPECT_EQ(cube->bounds_max.z, 3.0f);
    EXPECT_EQ(cube->bounds_max.x, 1.0f);

    // A position that is no number, or is infinite, leaves no bound.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        const float kept = mesh.vertices[4];
        mesh.vertices[4] = bad;
        cube->fill_buffer_lists();
        EXPECT_FALSE(cube->has_bounds) << bad;
        mesh.vertices[4] = kept;
        cube->fill_buffer_lists();
        EXPECT_TRUE(cube->has_bounds);
    }
}
