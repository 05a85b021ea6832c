// The COLLADA document: opening it, the scene directory, and the readers of
// its libraries in the order their records depend on each other.
#include "util/objects3d/dae_loader.h"

#include <tinyxml.h>

#include "util/data/datafile.h"
#include "util/objects3d/dae_loader_internal.h"
#include "util/util/fatal.h"

void load_collada(const char* path, std::unique_ptr<Node> master_node, ColladaScene& out) {
    FATAL_IF_NULL(path);
    // The XML hook reads a .dae file from disk, never from the data file: in
    // read mode the internal form is used instead and this loader does not run.
    TiXmlDocument doc;
    if (!load_xml_document(&doc, path)) FATAL("Could not load %s. Error='%s'. Exiting.\n", path, doc.ErrorDesc());
    load_collada_document(doc, path, std::move(master_node), out);
}

void load_collada_document(const TiXmlDocument& doc, const char* path,
                           std::unique_ptr<Node> master_node, ColladaScene& out) {
    FATAL_IF_NULL(path);
    const std::string path_text = path;
    const size_t slash = path_text.rfind('/');
    out.scene_directory = slash == std::string::npos ? std::string() : path_text.substr(0, slash + 1);

    const TiXmlElement* node = doc.RootElement();
    if (node && node->ValueStr() != "COLLADA") node = nullptr;
    FATAL_IF_NULL(node);
    const TiXmlElement* node_visual_scenes = node->FirstChildElement("library_visual_scenes");
    FATAL_IF_NULL(node_visual_scenes);

    DaeLoader loader;
    loader.path = path;
    loader.scene = &out;
    // Materials must exist before geometry is bound to them, geometry and
    // controllers before nodes instance them, animations before nodes
    // collect the channels that target them.
    dae_read_cameras(loader, node->FirstChildElement("library_cameras"));
    dae_read_lights(loader, node->FirstChildElement("library_lights"));
    dae_read_materials(loader, node->FirstChildElement("library_images"),
                       node->FirstChildElement("library_materials"),
                       node->FirstChildElement("library_effects"));
    dae_read_geometries(loader, node->FirstChildElement("library_geometries"));
    dae_read_controllers(loader, node->FirstChildElement("library_controllers"));
    dae_read_animations(loader, node->FirstChildElement("library_animations"));
    dae_read_visual_scene(loader, node_visual_scenes, std::move(master_node));
}

void adopt_collada_scene(ColladaScene& from, Objects3D& scene) {
    scene.cameras = std::move(from.cameras);
    scene.lights = std::move(from.lights);
    scene.materials = std::move(from.materials);
    scene.controllers = std::move(from.controllers);
    scene.animations = std::move(from.animations);
    scene.meshes = std::move(from.meshes);
    scene.geom_objects = std::move(from.geom_objects);
    scene.nodes = std::move(from.nodes);
    scene.master_node = scene.nodes.empty() ? nullptr : scene.nodes[0].get();
}
