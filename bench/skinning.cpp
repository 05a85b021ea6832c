// CPU skinning throughput in influences per second: the per-pass joint
// matrices of skin_mesh against the per-influence world-matrix chain of
// skin_mesh_reference, on a robot-sized skin (a skeleton of 24 joints in
// branches up to 8 deep, 6000 vertices with 4 influences each).
#include <benchmark/benchmark.h>

#include <random>

#include "util/objects3d/objects3d.h"
#include "util/objects3d/skinning.h"

namespace {

// The scene's containers take the raw pointers made here; `object` is just a shortcut to the
// geometry object that skinning works on.
struct SkinScene {
    Objects3D scene;
    Controller ctrl;
    GeomObject* object = nullptr;
    long influences = 0;

    SkinScene() {
        // A fixed seed gives every SkinScene the same skeleton, vertices and joint choices, so
        // both benchmarks skin identical input.
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> unit(-1, 1);
        // Appends a node and returns its index. The parent must already be in scene.nodes, as its
        // children list is updated here; -1 makes a root.
        auto add_node = [this](const char* id, int parent, const Matrix4& m) {
            Node* node = new Node();
            node->id = id;
            node->matrix = m;
            node->parent = parent;
            node->this_index = (int)scene.nodes.size();
            scene.nodes.emplace_back(node);
            if (parent >= 0) scene.nodes[parent]->children.push_back(node->this_index);
            return node->this_index;
        };
        add_node("Master node", -1, Matrix4());
        scene.master_node = scene.nodes[0].get();
        // Three limbs of eight joints each, hanging from the master node.
        for (int limb = 0; limb < 3; limb++) {
            // Index 0 is the master node, added first. Each joint then becomes the parent of the
            // next, so a limb is one chain.
            int parent = 0;
            for (int j = 0; j < 8; j++) {
                Matrix4 m;
                m[12] = unit(rng);
                m[14] = 1;
                // The constant 1 keeps the rotation axis from having zero length, whatever the
                // random draws.
                mat_rotate(m, 30 * unit(rng), unit(rng), unit(rng), 1);
                parent = add_node("joint", parent, m);
                ctrl.joints.push_back(parent);
                Matrix4 inv;
                // Depends on the depth alone: element 14 goes from 0 at a limb's first joint to -7
                // at its eighth.
                inv[14] = -(float)j;
                ctrl.inv_bind_matrices.push_back(inv);
            }
        }
        const int joint_count = (int)ctrl.joints.size();
        const int skin_node = add_node("skin", 0, Matrix4());

        Mesh* mesh = new Mesh();
        mesh->vertices_stride = mesh->normals_stride = 3;
        object = new GeomObject();
        object->id = "skin";
        const int vertex_count = 6000;
        for (int i = 0; i < vertex_count; i++) {
            for (int k = 0; k < 3; k++) mesh->vertices.push_back(4 * unit(rng));
            for (int k = 0; k < 3; k++) mesh->normals.push_back(unit(rng));
            object->ivertices.push_back(i);
            object->inormals.push_back(i);
            ctrl.vcounts.push_back(4);
            const int first = (int)(rng() % joint_count);
            // Four consecutive joints, wrapping at the end: first = 22 gives 22, 23, 0, 1. `v`
            // holds pairs of a position in ctrl.joints (not a node index) and a position in
            // ctrl.weights; the four weights sum to 1.
            for (int k = 0; k < 4; k++) {
                ctrl.v.push_back((first + k) % joint_count);
                ctrl.v.push_back((int)ctrl.weights.size());
                ctrl.weights.push_back(0.25f);
                influences++;
            }
        }
        scene.meshes.emplace_back(mesh);
        object->mesh_id = 0;
        object->mesh_ptr = mesh;
        scene.geom_objects.emplace_back(object);
        scene.nodes[skin_node]->objects.push_back(0);
        // Comes last, once the index lists and mesh_ptr are set.
        object->prepare_skinning();
    }
};

void BM_SkinPerInfluence(benchmark::State& state) {
    SkinScene s;
    for (auto _ : state) {
        skin_mesh_reference(s.scene, s.ctrl, *s.object);
        benchmark::DoNotOptimize(s.object->mesh_ptr->vertices.data());
    }
    // 6000 vertices with 4 influences make 24000 items per iteration; building the scene stays
    // outside the timed loop.
    state.SetItemsProcessed(state.iterations() * s.influences);
}
BENCHMARK(BM_SkinPerInfluence)->Unit(benchmark::kMillisecond);

void BM_SkinPerPass(benchmark::State& state) {
    SkinScene s;
    for (auto _ : state) {
        skin_mesh(s.scene, s.ctrl, *s.object);
        benchmark::DoNotOptimize(s.object->mesh_ptr->vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * s.influences);
}
BENCHMARK(BM_SkinPerPass)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
