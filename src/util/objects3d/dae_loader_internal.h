// Shared state of the COLLADA library readers, one file per concern:
//   dae_loader.cpp            - the document and the order of the readers
//   dae_loader_libraries.cpp  - cameras and lights
//   dae_loader_materials.cpp  - images, materials and effects
//   dae_loader_geometry.cpp   - geometries and their primitive lists
//   dae_loader_controllers.cpp - skin controllers
//   dae_loader_animations.cpp - animation channels
//   dae_loader_scene.cpp      - the visual scene, instances and joints
#pragma once

#include <string>
#include <vector>

#include "util/objects3d/dae_loader.h"

class TiXmlElement;

// An image of library_images; only lives while the effects are read.
struct DaeImage {
    std::string id;    // lower case
    std::string file;  // init_from text, lower case
};

struct DaeLoader {
    const char* path = nullptr;  // the document, for messages
    ColladaScene* scene = nullptr;
    std::vector<DaeImage> images;
};

// Each reader takes its library element, null when the document has none.
void dae_read_cameras(DaeLoader& loader, const TiXmlElement* library);
void dae_read_lights(DaeLoader& loader, const TiXmlElement* library);
void dae_read_materials(DaeLoader& loader, const TiXmlElement* images,
                        const TiXmlElement* materials, const TiXmlElement* effects);
void dae_read_geometries(DaeLoader& loader, const TiXmlElement* library);
void dae_read_controllers(DaeLoader& loader, const TiXmlElement* library);
void dae_read_animations(DaeLoader& loader, const TiXmlElement* library);
// Appends the master node as entry 0 of nodes, builds the tree below it and
// resolves the skins' joints.
void dae_read_visual_scene(DaeLoader& loader, const TiXmlElement* library,
                           std::unique_ptr<Node> master_node);

// Iteration over the child elements of an element (null gives none).
#define DAE_FOR_EACH_CHILD(child, parent)                                              \
    for (const TiXmlElement* child = (parent) ? (parent)->FirstChildElement() : nullptr; \
         child; child = child->NextSiblingElement())
#define DAE_FOR_EACH_NAMED(child, parent, name)                                              \
    for (const TiXmlElement* child = (parent) ? (parent)->FirstChildElement(name) : nullptr; \
         child; child = child->NextSiblingElement(name))
