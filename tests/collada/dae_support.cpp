// COLLADA test helpers.
#include "collada/dae_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

// PLUVOS_SOURCE_DIR is a string macro. An empty name gives the folder itself with its trailing
// slash, the same form as scene_directory.
std::string collada_fixture(const char* name) {
    return std::string(PLUVOS_SOURCE_DIR) + "/tests/fixtures/collada/" + name;
}

TempDae::TempDae(const std::string& text) {
    // mkstemps writes the chosen characters over the X's, so this has to be a writable array. The
    // 4 passed with it is the length of the .dae suffix, which it leaves alone.
    char name[] = "/tmp/pluvos_dae_XXXXXX.dae";
    const int fd = mkstemps(name, 4);
    if (fd < 0) abort();
    path = name;
    // A short write would leave a cut document, and the failure that follows would look like one
    // of the loader.
    if (write(fd, text.data(), text.size()) != (ssize_t)text.size()) abort();
    close(fd);
}

TempDae::~TempDae() { unlink(path.c_str()); }

std::string dae_document(const std::string& libraries) {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n" +
        libraries;
    // Documents without a visual scene get one with a single node, so tests of other libraries
    // need not supply it.
    if (libraries.find("<library_visual_scenes") == std::string::npos)
        text += "<library_visual_scenes><visual_scene id=\"s\"><node id=\"n\"/></visual_scene>"
                "</library_visual_scenes>\n";
    return text + "</COLLADA>\n";
}

std::string dae_triangle_geometry(const std::string& primitive) {
    return "<library_geometries><geometry id=\"tri\"><mesh>"
           "<source id=\"pos\"><float_array id=\"pos-array\" count=\"9\">0 0 0 1 0 0 0 1 0</float_array>"
           "<technique_common><accessor source=\"#pos-array\" count=\"3\" stride=\"3\">"
           "<param name=\"X\" type=\"float\"/></accessor></technique_common></source>"
           "<vertices id=\"verts\"><input semantic=\"POSITION\" source=\"#pos\"/></vertices>" +
           (primitive.empty() ? std::string("<triangles count=\"1\"><input semantic=\"VERTEX\" "
                                            "source=\"#verts\" offset=\"0\"/><p>0 1 2</p></triangles>")
                              : primitive) +
           "</mesh></geometry></library_geometries>\n";
}

void load_collada_file(const std::string& path, ColladaScene& out) {
    // Each load starts from a fresh master node, whose ownership passes to the loader.
    load_collada(path.c_str(), std::unique_ptr<Node>(new Node()), out);
}

void load_collada_text(const std::string& text, ColladaScene& out) {
    // The file is deleted on return, so a test that needs the path creates its own TempDae.
    TempDae file(text);
    load_collada_file(file.path, out);
}

std::map<std::string, long> report_counts(const std::string& text) {
    std::map<std::string, long> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        // strtol skips line feeds as white space, so without a copy of the single line an empty
        // value could take its number from the next one.
        const std::string line = text.substr(at, end - at);
        const size_t colon = line.find(':');
        if (colon != std::string::npos) {
            char* rest = nullptr;
            const char* value = line.c_str() + colon + 1;
            const long n = strtol(value, &rest, 10);
            // rest equals value when no number was found, and such lines are left out. A line
            // "nodes: 8" would give nodes the value 8; a repeated name keeps the last number.
            if (rest != value) out[line.substr(0, colon)] = n;
        }
        at = end + 1;
    }
    return out;
}

ProcessResult run_tool_dae(const std::string& file) {
    return process_run({PLUVOS_TOOL_BINARY, "dae", file}, "", 60);
}

bool assimp_installed() {
    const char* path = getenv("PATH");
    const std::string dirs = path ? path : "";
    size_t at = 0;
    while (at <= dirs.size()) {
        size_t end = dirs.find(':', at);
        if (end == std::string::npos) end = dirs.size();
        const std::string file = dirs.substr(at, end - at) + "/assimp";
        // Empty entries are passed over; joined with the name they would test /assimp in the root
        // folder.
        if (end > at && access(file.c_str(), X_OK) == 0) return true;
        at = end + 1;
    }
    return false;
}

ProcessResult run_assimp_info(const std::string& file) { return process_run({"assimp", "info", file}, "", 60); }

void expect_tool_rejects(const std::string& file, const std::string& message) {
    const ProcessResult r = run_tool_dae(file);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // The report writes the box text "caption\n\nmessage" and a line feed.
    const std::string tail = "\n\n" + message + "\n";
    // Without this check the unsigned subtraction below would wrap round for a shorter report, and
    // substr would throw.
    ASSERT_GE(r.err.size(), tail.size()) << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - tail.size()), tail) << r.err;
}
