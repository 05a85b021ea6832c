// Reloading shader programs from changed files: a program that builds again
// is used from then on and the build it replaced is deleted once no copy
// holds it; one that cannot be read, compiled, linked or loaded, or that no
// longer has a uniform its caller sets, keeps the build that worked and
// reports why, naming the file.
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

// Apart from the last test, which uses the repository's own shaders, the tests write a vertex and
// a fragment source into a temporary folder, build a ShaderProgram from those paths, overwrite the
// files and reload. The outcome is read from three places: the program handle, the log text and a
// pixel of a quad drawn with the program. shader_test_setup comes first in every test, as building
// and drawing need its current GL context. reload_shader_programs and shader_program_count work on
// the programs alive at the time, so a program left in scope affects their results.
bool write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    // The file is flushed and closed when the stream is destroyed on return, so a reload after
    // this call reads the new text.
    return static_cast<bool>(out);
}

// A file that cannot be opened gives an empty string, which is why the caller checks the fixture's
// text before building cases from it.
std::string read_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

const char* const kVertex = "void main() { gl_Position = ftransform(); }\n";
// The colour is three comma-separated components pasted into the source: "1.0, 0.0, 0.0" becomes
// vec4(1.0, 0.0, 0.0, 1.0), an opaque red that reads back as r = 255.
std::string fragment_of(const char* colour) {
    return std::string("void main() { gl_FragColor = vec4(") + colour + ", 1.0); }\n";
}

// The colour the program draws over the viewport.
TestPixel drawn_by(const ShaderProgram& program) {
    program.use();
    draw_screen_quad();
    // The middle of the 32 by 32 viewport that the tests set up, well inside the quad.
    TestPixel pixel = test_read_pixel(16, 16);
    // An empty program takes over so that the tested one does not stay current: GL puts off
    // deleting a program object while it is in use, and the glIsProgram checks after a reload
    // would then still find it.
    ShaderProgram().use();
    return pixel;
}

// A temporary folder for one test, removed with it. rmdir only removes an empty folder, so a test
// that writes a file under another name has to add it to the destructor's list.
struct Folder {
    Folder() {
        char name[] = "/tmp/pluvos-shader-reload-XXXXXX";
        // mkdtemp replaces the X's in place, so the name has to be a writable array. On failure
        // the path is empty, which the tests assert against before writing anything.
        path = mkdtemp(name) ? name : "";
    }
    ~Folder() {
        // A file that is already gone does no harm here: the result of remove is ignored.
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
    // The handle of the first good build, which must still be the program's handle after every
    // refused reload below.
    const GLhandleARB built = program.program;

    const std::string arb_vertex = read_text(std::string(PLUVOS_SOURCE_DIR) + "/tests/fixtures/shaders/arb_green.vp");
    ASSERT_FALSE(arb_vertex.empty());
    // Each row breaks a different step: reading, compiling either stage, linking, pairing the two
    // languages, loading assembly. The last two rows show that an ARB vertex source makes the
    // reload expect ARB assembly in the fragment file too.
    const struct {
        const char* what;
        std::string vertex, fragment;  // "" : the file is missing
        std::string log;               // how the message starts
    } failures[] = {
        {"missing fragment file", kVertex, "", "Can't read shader file " + frag},
        {"vertex does not compile", "void main() { gl_Position = ; }\n", fragment_of("0.0, 1.0, 0.0"),
         vert + ": Vertex shader compile failed, log:"},
        {"fragment does not compile", kVertex, "void main() { gl_FragColor = vec4(0.0, 1.0; }\n",
         frag + ": Fragment shader compile failed, log:"},
        {"does not link", kVertex, "varying vec4 never_written;\nvoid main() { gl_FragColor = never_written; }\n",
         vert + " + " + frag + ": Shader linking failed, log:"},
        {"ARB vertex with a GLSL fragment", arb_vertex, fragment_of("0.0, 1.0, 0.0"),
         frag + ": not ARB assembly"},
        {"ARB fragment does not load", arb_vertex, "!!ARBfp1.0\nMOV result.color, nonsense;\nEND\n",
         frag + ": Fragment program error at position: "},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.what);
        ASSERT_TRUE(write_text(vert, f.vertex));
        // The previous row's fragment file goes first, so that a row with an empty text really
        // leaves no file to read.
        remove(frag.c_str());
        if (!f.fragment.empty()) {
            ASSERT_TRUE(write_text(frag, f.fragment));
        }
        std::string log;
        EXPECT_FALSE(program.reload(&log));
        // Position 0 means the log starts with the expected text. What follows is the driver's own
        // wording and is not compared.
        EXPECT_EQ(log.find(f.log), 0u) << log;
        // The ARB rows must not switch the kind either: handle and kind have to go on describing
        // the same build.
        EXPECT_EQ(program.kind, SHADER_KIND_GLSL);
        EXPECT_EQ(program.program, built);
        const TestPixel kept = drawn_by(program);
        // Red can only come from the first build, since the valid fragments among the rows draw
        // green.
        EXPECT_EQ(kept.r, 255);
        EXPECT_EQ(kept.g, 0);
    }
    // The whole collection: the failure is listed with the file.
    std::string all;
    // The files still hold the last row's sources, so this program fails again. The count is a
    // lower bound because other live programs are reloaded as well.
    EXPECT_GE(reload_shader_programs(&all), 1);
    EXPECT_NE(all.find(frag + ": Fragment program error at position: "), std::string::npos) << all;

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

// The GLSL shader and program objects alive now: every name up to the
// newest one the driver has handed out, asked one by one.
int live_glsl_objects() {
    // Shader and program objects share one set of names in GL, so the name of a throwaway shader
    // serves as the upper bound for both kinds.
    const GLuint newest = glCreateShader(GL_VERTEX_SHADER);
    glDeleteShader(newest);
    int live = 0;
    for (GLuint name = 1; name < newest; ++name)
        if (glIsShader(name) || glIsProgram(name)) ++live;
    return live;
}

// Both uniforms contribute to the colour, so the linker keeps them active. Uniforms start at 0
// after linking, so with gain unset the factor is 1.0 - 0 = 1 and the quad shows the plain tint.
const char* const kTinted = "uniform vec3 tint;\nuniform float gain;\n"
                            "void main() { gl_FragColor = vec4(tint, 1.0) * (1.0 - gain); }\n";

TEST(ShaderReload, ReplacedBuildsAreDeletedOnceNoCopyHoldsThem) {
    shader_test_setup(32, 32);
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string vert = folder.path + "/a.vert", frag = folder.path + "/a.frag";
    ASSERT_TRUE(write_text(vert, kVertex));
    ASSERT_TRUE(write_text(frag, fragment_of("1.0, 0.0, 0.0")));
    ShaderProgram program(vert.c_str(), frag.c_str());
    // The copy shares the build but is reloaded on its own, so the two can hold different builds
    // for a while.
    ShaderProgram copy = program;
    // Both handles are saved now because a successful reload replaces them in the program.
    const GLhandleARB first = program.program, first_vertex = program.vertex_shader;

    ASSERT_TRUE(write_text(frag, fragment_of("0.0, 1.0, 0.0")));
    std::string log;
    ASSERT_TRUE(program.reload(&log)) << log;
    // The copy still draws with the first build, which therefore stays.
    EXPECT_TRUE(glIsProgram(first));
    EXPECT_EQ(drawn_by(copy).r, 255);
    EXPECT_EQ(drawn_by(program).g, 255);
    // This takes away the last hold on the first build, so its program object and its vertex
    // shader must both disappear.
    ASSERT_TRUE(copy.reload(&log)) << log;
    EXPECT_FALSE(glIsProgram(first));
    EXPECT_FALSE(glIsShader(first_vertex));

    // Many reloads, good and bad, leave as many objects as there were: each
    // replaced build and each refused one is gone.
    program.expect_uniform("tint");
    copy.expect_uniform("tint");
    ASSERT_TRUE(write_text(frag, kTinted));
    ASSERT_TRUE(program.reload(&log)) << log;
    ASSERT_TRUE(copy.reload(&log)) << log;
    // Counted while each program holds its own build of kTinted. The loop's last source is kTinted
    // again, so the same set of objects must be alive at the end.
    const int before = live_glsl_objects();
    // In order: refused after linking for the lost uniform, refused at compiling, accepted. Ten
    // rounds over two programs make 60 reloads, 20 of them accepted.
    const std::string sources[] = {fragment_of("0.0, 0.0, 1.0"),  // lacks "tint"
                                   "void main() { gl_FragColor = ; }\n", kTinted};
    for (int round = 0; round < 10; ++round) {
        for (const std::string& source : sources) {
            ASSERT_TRUE(write_text(frag, source));
            // The results are ignored on purpose, as two of the three sources have to fail. Only
            // the number of objects left over matters.
            program.reload(&log);
            copy.reload(&log);
        }
    }
    EXPECT_TRUE(program.reloaded);
    EXPECT_EQ(live_glsl_objects(), before);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(ShaderReload, ABuildWithoutAUniformTheCallerSetsIsRefused) {
    shader_test_setup(32, 32);
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string vert = folder.path + "/a.vert", frag = folder.path + "/a.frag";
    ASSERT_TRUE(write_text(vert, kVertex));
    ASSERT_TRUE(write_text(frag, kTinted));
    ShaderProgram program(vert.c_str(), frag.c_str());
    // "tint" is learnt from the caller's first call, "gain" declared ahead.
    program.expect_uniform("gain");
    // Setting "tint" here is what makes the program remember it, so draw has to run once before
    // the reloads that are meant to miss it.
    const auto draw = [&] {
        program.use();
        program.set_uniform_vec3("tint", 1.0f, 0.0f, 0.0f);
        draw_screen_quad();
        TestPixel pixel = test_read_pixel(16, 16);
        ShaderProgram().use();
        return pixel;
    };
    ASSERT_EQ(draw().r, 255);
    const GLhandleARB built = program.program;

    // Each fragment compiles and links but lacks one uniform. If wrongly accepted, the first would
    // draw blue and the second, with its swapped channels, green; the working build draws red.
    const struct {
        const char* fragment;
        const char* missing;
    } cases[] = {
        {"uniform float gain;\nvoid main() { gl_FragColor = vec4(0.0, 0.0, 1.0, 1.0) * (1.0 - gain); }\n", "tint"},
        {"uniform vec3 tint;\nvoid main() { gl_FragColor = vec4(tint.b, tint.r, 0.0, 1.0); }\n", "gain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.missing);
        ASSERT_TRUE(write_text(frag, c.fragment));
        std::string log;
        EXPECT_FALSE(program.reload(&log));
        // Compared as a whole, with the newline, because this message contains no driver text.
        EXPECT_EQ(log, vert + " + " + frag + ": no uniform " + c.missing + ", which the program's caller sets\n");
        EXPECT_EQ(program.program, built);
        const TestPixel kept = draw();
        EXPECT_EQ(kept.r, 255);
        EXPECT_EQ(kept.b, 0);
    }
    // With both back, the new build is taken.
    ASSERT_TRUE(write_text(frag, "uniform vec3 tint;\nuniform float gain;\n"
                                 "void main() { gl_FragColor = vec4(tint.b, tint.r, 0.0, 1.0) * (1.0 - gain); }\n"));
    std::string log;
    EXPECT_TRUE(program.reload(&log)) << log;
    EXPECT_EQ(log, "");
    // The new fragment puts tint.r into green, so the red tint (1, 0, 0) comes out as (0, 1, 0).
    // That proves both that the new build draws and that the uniform reaches it.
    const TestPixel fixed = draw();
    EXPECT_EQ(fixed.r, 0);
    EXPECT_EQ(fixed.g, 255);
}

TEST(ShaderReload, AUniformFirstSetAfterAReloadDroppedItIsReportedOnceAndNotFatal) {
    shader_test_setup(32, 32);
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string vert = folder.path + "/a.vert", frag = folder.path + "/a.frag";
    ASSERT_TRUE(write_text(vert, kVertex));
    ASSERT_TRUE(write_text(frag, kTinted));
    ShaderProgram program(vert.c_str(), frag.c_str());
    // Nobody has set or declared "tint" yet: the reload cannot know it.
    ASSERT_TRUE(write_text(frag, fragment_of("0.0, 0.0, 1.0")));
    std::string log;
    ASSERT_TRUE(program.reload(&log)) << log;

    // The message is written to stderr, not to a log argument, so the output is captured around
    // the two calls.
    testing::internal::CaptureStderr();
    program.use();
    program.set_uniform_vec3("tint", 1.0f, 0.0f, 0.0f);
    program.set_uniform_vec3("tint", 1.0f, 0.0f, 0.0f);
    ShaderProgram().use();
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string message = "Shader program " + vert + " + " + frag + ", as reloaded, has no uniform tint";
    EXPECT_EQ(err.find(message), 0u) << err;
    // Searching from position 1 skips the first message, so a hit would mean that the second call
    // had reported it again.
    EXPECT_EQ(err.find(message, 1), std::string::npos) << err;
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(drawn_by(program).b, 255);

    // Known now: a later reload must bring it back.
    EXPECT_FALSE(program.reload(&log));
    // The file still holds the blue fragment that was accepted before. It is refused now only
    // because the calls above made "tint" a known uniform.
    EXPECT_NE(log.find("no uniform tint"), std::string::npos) << log;
    ASSERT_TRUE(write_text(frag, kTinted));
    EXPECT_TRUE(program.reload(&log)) << log;
}

TEST(ShaderReload, ProgramsThatFailAlikeGiveOneMessage) {
    shader_test_setup(32, 32);
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string vert = folder.path + "/a.vert", frag = folder.path + "/a.frag";
    ASSERT_TRUE(write_text(vert, kVertex));
    ASSERT_TRUE(write_text(frag, fragment_of("1.0, 0.0, 0.0")));
    ShaderProgram a(vert.c_str(), frag.c_str());
    // Shares only the vertex file with a; its fragment is a different one.
    ShaderProgram b(vert.c_str(), "nolight_tex.frag");
    ASSERT_TRUE(write_text(vert, "void main() { gl_Position = ; }\n"));
    std::string log;
    // Both programs are counted as failed although the text appears once: the vertex error names
    // only the shared file, so the two messages are the same.
    EXPECT_EQ(reload_shader_programs(&log), 2);
    const std::string message = vert + ": Vertex shader compile failed, log:";
    EXPECT_EQ(log.find(message), 0u) << log;
    EXPECT_EQ(log.find(message, 1), std::string::npos) << log;
    EXPECT_EQ(drawn_by(a).r, 255);
}

TEST(ShaderReload, EveryLiveProgramIsReloadedAndOnlyWhileItLives) {
    shader_test_setup(32, 32);
    // Programs may be alive already, so the test compares with this count instead of with zero.
    const int before = shader_program_count();
    {
        ShaderProgram a("simple.vert", "nolight_tex.frag");
        ShaderProgram copy = a;
        // A copy counts as a program of its own, whereas the empty program further down adds
        // nothing.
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
