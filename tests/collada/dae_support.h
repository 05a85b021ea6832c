// Helpers of the COLLADA tests: fixture paths, documents written to
// temporary files, and loading them without a window.
#pragma once

#include <string>

#include "util/objects3d/dae_loader.h"

// Path of a file under tests/fixtures/collada/.
std::string collada_fixture(const char* name);

// A document in a unique temporary file (mkstemps, ending ".dae"), removed
// when the object goes.
struct TempDae {
    explicit TempDae(const std::string& text);
    ~TempDae();
    std::string path;
};

// <COLLADA> around `libraries`; a visual scene with one empty node is added
// unless the text has its own library_visual_scenes.
std::string dae_document(const std::string& libraries);

// A geometry "tri" of one triangle over three positions, with the given
// primitive element text (inputs and p) replacing the default triangles.
std::string dae_triangle_geometry(const std::string& primitive = std::string());

// load_collada with a fresh master node.
void load_collada_file(const std::string& path, ColladaScene& out);
// The same for a document text.
void load_collada_text(const std::string& text, ColladaScene& out);
