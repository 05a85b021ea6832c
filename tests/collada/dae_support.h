// Helpers of the COLLADA tests: fixture paths, documents written to
// temporary files, and loading them without a window.
#pragma once

#include <map>
#include <string>

#include "support/process.h"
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

// The "name: number" lines of a report (pluvos-tool dae, assimp info), by
// name; lines whose value does not start with a number are left out.
std::map<std::string, long> report_counts(const std::string& text);

// Whether an executable "assimp" is on the PATH.
bool assimp_installed();
// `pluvos-tool dae FILE` and `assimp info FILE`, run directly (no shell).
ProcessResult run_tool_dae(const std::string& file);
ProcessResult run_assimp_info(const std::string& file);
// Expects `pluvos-tool dae FILE` to end with status 1, no report on standard
// output, and the fatal report's box text ending with `message` (a literal).
void expect_tool_rejects(const std::string& file, const std::string& message);
