// pluvos-tool dae: the counts it prints agree with assimp's on files inside
// the subset, and files outside it end with the loader's exact message and
// status 1.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "collada/dae_support.h"

namespace {

struct ToolRun {
    int status = -1;
    std::string out, err;
};

std::string read_all(FILE* f) {
    std::string text;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0) text.append(chunk, n);
    return text;
}

// Runs a shell command; standard error goes through a temporary file.
ToolRun run(const std::string& command) {
    char err_name[] = "/tmp/pluvos_dae_err_XXXXXX";
    const int fd = mkstemp(err_name);
    EXPECT_GE(fd, 0);
    close(fd);
    ToolRun r;
    FILE* pipe = popen((command + " 2> '" + err_name + "'").c_str(), "r");
    if (!pipe) return r;
    r.out = read_all(pipe);
    const int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    FILE* err = fopen(err_name, "rb");
    if (err) {
        r.err = read_all(err);
        fclose(err);
    }
    unlink(err_name);
    return r;
}

// "Name:   12" lines of a report, by name.
std::map<std::string, long> counts(const std::string& text) {
    std::map<std::string, long> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        const size_t colon = line.find(':');
        if (colon != std::string::npos) {
            char* rest = nullptr;
            const char* value = line.c_str() + colon + 1;
            const long n = strtol(value, &rest, 10);
            if (rest != value) out[line.substr(0, colon)] = n;
        }
        at = end + 1;
    }
    return out;
}

std::string tool(const std::string& file) {
    return std::string("'") + PLUVOS_TOOL_BINARY + "' dae '" + file + "'";
}

}  // namespace

TEST(DaeTool, CountsAgreeWithAssimp) {
    const std::string file = collada_fixture("skinned.dae");
    const ToolRun ours = run(tool(file));
    ASSERT_EQ(ours.status, 0) << ours.err;
    const ToolRun theirs = run("assimp info '" + file + "'");
    ASSERT_EQ(theirs.status, 0) << theirs.err;
    std::map<std::string, long> a = counts(ours.out), b = counts(theirs.out);
    EXPECT_EQ(a["cameras"], b["Cameras"]);
    EXPECT_EQ(a["lights"], b["Lights"]);
    EXPECT_EQ(a["materials"] - 1, b["Materials"]);  // ours counts the default material
    EXPECT_EQ(a["geom objects"], b["Meshes"]);      // one per primitive list
    EXPECT_EQ(a["nodes"], b["Nodes"]);              // the master node stands for the scene root
    EXPECT_EQ(a["triangles"], b["Faces"]);
    EXPECT_EQ(a["animations"], b["Animation Channels"]);

    // The tree, the objects, the channels and the skins.
    for (const char* line : {"node tree:\n  Master node\n    armature\n      hip\n        knee\n    arm\n",
                             "  arm-mesh material skin-material triangles 2\n",
                             "  knee-bend target knee type rotation keys 3\n",
                             "  default_anim target hip type translation keys 2\n",
                             "  prop-spin target prop type matrix keys 2\n",
                             "  arm-skin skin arm-mesh joints 3\n"})
        EXPECT_NE(ours.out.find(line), std::string::npos) << line << "\nin\n" << ours.out;
}

TEST(DaeTool, RejectsWhatIsOutsideTheSubset) {
    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {"rejected_polylist.dae", "Found neither triangles nor polygons in mesh arm-mesh!"},
        {"rejected_transform.dae", "Unknown animation target prop/transform\n"},
        {"rejected_orthographic.dae", "No camera perspective info found for camera eye\n"},
        {"rejected_bezier.dae", "Unknown semantic in_tangent in animation default_anim"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const ToolRun r = run(tool(collada_fixture(c.file)));
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(std::string("\n\n") + c.message), std::string::npos) << r.err;
    }
    const ToolRun usage = run(std::string("'") + PLUVOS_TOOL_BINARY + "' dae");
    EXPECT_EQ(usage.status, 2);
}
