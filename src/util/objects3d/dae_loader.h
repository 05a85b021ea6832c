// Reading a COLLADA 1.4 document (".dae") into the records of a scene.
//
// The loader accepts the subset of COLLADA the production's exporter
// writes: perspective cameras; point, directional and ambient lights;
// images, materials and effects with colours or textures (through newparam
// chains); geometries of triangles or polygons; skin controllers; animation
// channels rotateX/Y/Z.ANGLE, translate and matrix with linear or bezier
// keys; one visual scene of nodes with translate, rotate, scale and matrix
// transforms and geometry, controller, camera and light instances. Anything
// outside it is either ignored or a fatal error naming what was found.
//
// load_collada never calls OpenGL, so tools can run it without a window: it
// records the path of every texture the effects name (and the materials get
// their diff_tex_fname), and the caller creates the textures once a GL
// context exists.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "util/objects3d/objects3d.h"

class TiXmlDocument;

// A texture named by an effect's colour slot: the file to load, and for the
// diffuse slot the effect whose materials receive it.
struct ColladaTexture {
    std::string path;       // scene directory + file name (lower case)
    std::string effect_id;  // the effect that named it
    bool diffuse = false;   // only a diffuse texture is stored in a material
};

// What load_collada produces; the caller moves the lists into its Objects3D.
struct ColladaScene {
    std::vector<std::unique_ptr<Camera>> cameras;
    std::vector<std::unique_ptr<Light>> lights;
    std::vector<std::unique_ptr<Animation>> animations;
    std::vector<std::unique_ptr<Material>> materials;   // entry 0 is "dummy"
    std::vector<std::unique_ptr<Controller>> controllers;
    std::vector<std::unique_ptr<Mesh>> meshes;
    std::vector<std::unique_ptr<GeomObject>> geom_objects;
    std::vector<std::unique_ptr<Node>> nodes;            // pre-order; entry 0 is the master node
    std::string scene_directory;  // the path up to and including its last "/"
    std::vector<ColladaTexture> textures;  // in the order the effects name them
};

// Reads the document at `path` (from disk, never from the packed data file)
// into `out`, which must be empty. `master_node` becomes entry 0 of the
// nodes. Every failure is fatal.
void load_collada(const char* path, std::unique_ptr<Node> master_node, ColladaScene& out);

// The same for a document already parsed (from bytes held in memory); `path`
// gives the scene directory and names the document in messages.
void load_collada_document(const TiXmlDocument& doc, const char* path,
                           std::unique_ptr<Node> master_node, ColladaScene& out);

// Moves the eight record lists into `scene` (replacing its lists) and makes
// entry 0 of the nodes its master node.
void adopt_collada_scene(ColladaScene& from, Objects3D& scene);
