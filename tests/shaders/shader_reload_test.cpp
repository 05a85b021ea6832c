// Reloading shader programs from changed files: a program that builds again
// is used from then on; one that cannot be read, compiled, linked or loaded
// keeps the build that worked and reports why.
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "shader_test_support.h"
#include "support/gl_context.h"
#include "util/shaderprogram/shaderprogram.h"

namespace {

bool write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    return static_cast<bool>(out);
}

std::string read_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

const char* const kVertex = "void main() { gl_Position = ftransform(); }\n";
std::string fragment_of(const char* colour) {
    return std::string("void main() { gl_FragColor = vec4(") + colour + ", 1.0); }\n";
}

// The colour the program draws over the viewport.
TestPixel drawn_by(const ShaderProgram& program) {
    program.use();
    draw_screen_quad();
    TestPixel pixel = test_read_pixel(16, 16);
    ShaderProgram().use();
    return pixel;
}

struct Folder {
    Folder() {
        char name[] = "/tmp/pluvos-shader-reload-XXXXXX";
        path = mkdtemp(name) ? name : "";
    }
    ~Folder() {
        for (const char* file : {"/a.vert", "/a.frag"}) remove((path + file).c_str());
        rmdir(path.c_str());
    }
    std::string path;
};

TEST(ShaderReload, FailuresKeepTheWorkingBuildAndSayWhy) {
    shader_test_setup(32, 32);
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string vert = folder.path + "/a.vert", frag = folder.path + "/a.frag";
    ASSERT_TRUE(write_text(vert, kVertex));
    ASSERT_TRUE(write_text(frag, fragment_of("1.0, 0.0, 0.0")));
    ShaderProgram program(vert.c_str(), frag.c_str());
    ASSERT_EQ(drawn_by(program).r, 255);
    const GLhandleARB built = program.program;

    const std::string arb_vertex = read_text(std::string(PLUVOS_SOURCE_DIR) + "/tests/fixtures/shaders/arb_green.vp");
    ASSERT_FALSE(arb_vertex.empty());
    const struct {
        const char* what;
        std::string vertex, fragment;  // "" : the file is missing
        const char* log;
    } failures[] = {
        {"missing fragment file", kVertex, "", "Can't read shader file " },
        {"vertex does not compile", "void main() { gl_Position = ; }\n", fragment_of("0.0, 1.0, 0.0"),
         "--- Vertex shader compile failed, log:"},
        {"fragment does not compile", kVertex, "void main() { gl_FragColor = vec4(0.0, 1.0; }\n",
         "--- Fragment shader compile failed, log:"},
        {"does not link", kVertex, "varying vec4 never_written;\nvoid main() { gl_FragColor = never_written; }\n",
         "--- Shader linking failed, log:"},
        {"ARB vertex with a GLSL fragment", arb_vertex, fragment_of("0.0, 1.0, 0.0"), "is not ARB assembly"},
        {"ARB fragment does not load", arb_vertex, "!!ARBfp1.0\nMOV result.color, nonsense;\nEND\n",
         "Fragment program error at position: "},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.what);
        ASSERT_TRUE(write_text(vert, f.vertex));
        remove(frag.c_str());
        if (!f.fragment.empty()) {
            ASSERT_TRUE(write_text(frag, f.fragment));
        }
        std::string log;
        EXPECT_FALSE(program.reload(&log));
        EXPECT_NE(log.find(f.log), std::string::npos) << log;
        EXPECT_EQ(program.kind, SHADER_KIND_GLSL);
        EXPECT_EQ(program.program, built);
        const TestPixel kept = drawn_by(program);
        EXPECT_EQ(kept.r, 255);
        EXPECT_EQ(kept.g, 0);
    }
    // The whole collection: the failure is listed under the program's files.
    std::string all;
    EXPECT_GE(reload_shader_programs(&all), 1);
    EXPECT_NE(all.find(vert + " + " + frag + ":\n"), std::string::npos) << all;

    // Fixed: the new build is used.
    ASSERT_TRUE(write_text(vert, kVertex));
    ASSERT_TRUE(write_text(frag, fragment_of("0.0, 1.0, 0.0")));
    std::string log = "stale";
    EXPECT_TRUE(program.reload(&log));
    EXPECT_NE(program.program, built);
    TestPixel green = drawn_by(program);
    EXPECT_EQ(green.r, 0);
    EXPECT_EQ(green.g, 255);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(ShaderReload, EveryLiveProgramIsReloadedAndOnlyWhileItLives) {
    shader_test_setup(32, 32);
    const int before = shader_program_count();
    {
        ShaderProgram a("simple.vert", "nolight_tex.frag");
        ShaderProgram copy = a;
        EXPECT_EQ(shader_program_count(), before + 2);
        std::string log;
        EXPECT_EQ(reload_shader_programs(&log), 0) << log;
        EXPECT_EQ(log, "");
        EXPECT_NE(a.program, 0u);
        ShaderProgram empty;  // nothing to reload
        EXPECT_EQ(shader_program_count(), before + 2);
    }
    EXPECT_EQ(shader_program_count(), before);
}

}  // namespace
