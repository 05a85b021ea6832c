// pluvos-tool dae FILE: reads a COLLADA scene with the program's own loader,
// without a window (textures are not created), and prints what it holds: the
// number of records of each kind, the node tree, every geom object, every
// animation channel and every skin. A file the loader rejects ends with the
// loader's fatal report and status 1.
#include <cstdio>

#include "tools/pluvos_tool/commands.h"
#include "util/data/datafile.h"
#include "util/objects3d/dae_loader.h"

namespace {

const char* animation_type_name(int type) {
    switch (type) {
        case ANIMATION_ROTATION: return "rotation";
        case ANIMATION_TRANSLATION: return "translation";
        case ANIMATION_MATRIX: return "matrix";
        default: return "unknown";
    }
}

// The subtree of node `index`, two spaces of indent per level. The tree
// is as the loader built it: children always come after their parent.
void print_node(const ColladaScene& scene, int index, int depth) {
    const Node& node = *scene.nodes[index];
    printf("  %*s%s\n", 2 * depth, "", node.id.c_str());
    for (int child : node.children)
        if (child > index && (size_t)child < scene.nodes.size()) print_node(scene, child, depth + 1);
}

}  // namespace

int tool_dae(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: pluvos-tool dae FILE\n");
        return 2;
    }
    data_mode = DATA_LOOSE;
    ColladaScene scene;
    load_collada(argv[1], std::unique_ptr<Node>(new Node()), scene);

    size_t triangles = 0;
    for (const std::unique_ptr<GeomObject>& object : scene.geom_objects)
        triangles += object->ivertices.size() / 3;
    printf("file: %s\n", argv[1]);
    printf("cameras: %zu\n", scene.cameras.size());
    printf("lights: %zu\n", scene.lights.size());
    printf("animations: %zu\n", scene.animations.size());
    // Entry 0 is the loader's default material.
    printf("materials: %zu (with the default material)\n", scene.materials.size());
    printf("controllers: %zu\n", scene.controllers.size());
    printf("meshes: %zu\n", scene.meshes.size());
    printf("geom objects: %zu\n", scene.geom_objects.size());
    printf("nodes: %zu (with the master node)\n", scene.nodes.size());
    printf("triangles: %zu\n", triangles);
    printf("textures: %zu\n", scene.textures.size());

    printf("node tree:\n");
    print_node(scene, 0, 0);
    printf("geom objects:\n");
    for (const std::unique_ptr<GeomObject>& object : scene.geom_objects)
        printf("  %s material %s triangles %zu\n", object->id.c_str(), object->material.c_str(),
               object->ivertices.size() / 3);
    printf("animations:\n");
    for (const std::unique_ptr<Animation>& animation : scene.animations)
        printf("  %s target %s type %s keys %zu\n", animation->id.c_str(), animation->target.c_str(),
               animation_type_name(animation->type), animation->timeline.size());
    printf("controllers:\n");
    for (const std::unique_ptr<Controller>& controller : scene.controllers)
        printf("  %s skin %s joints %zu\n", controller->id.c_str(), controller->skin_source.c_str(),
               controller->joints.size());
    return 0;
}
