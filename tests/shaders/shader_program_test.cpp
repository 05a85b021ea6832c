// Shader programs: finding and building every program of the registry and of
// the effects, the ARB path, binding, uniform setters and the exact failure
// reports.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "scenes/scene/shader_registry.h"
#include "shader_test_support.h"
#include "support/death.h"
#include "support/gl_context.h"
#include "util/data/datafile.h"
#include "util/shaderprogram/shaderprogram.h"

namespace {

const char* const EFFECT_PROGRAMS[][2] = {
    {"data/effects/radialblur/radialblur.vert", "data/effects/radialblur/radialblur_origin.frag"},
    {"data/effects/radialblur/radialblur.vert",
     "data/effects/radialblur/radialblur_origin_iterations.frag"},
    {"data/effects/zeldablocks/zeldablocks.vert", "data/effects/zeldablocks/zeldablocks.frag"},
};

std::string read_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

GLint link_status(const ShaderProgram& p) {
    GLint status = 0;
    glGetObjectParameterivARB(p.program, GL_OBJECT_LINK_STATUS_ARB, &status);
    return status;
}

// Gives every sampler of the program a unit of its own, as its owner would
// (samplers of different kinds may not share a unit at a draw).
void assign_sampler_units(const ShaderProgram& p) {
    GLint count = 0;
    glGetProgramiv(p.program, GL_ACTIVE_UNIFORMS, &count);
    int unit = 0;
    for (GLint i = 0; i < count; ++i) {
        char name[256];
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(p.program, GLuint(i), sizeof(name), nullptr, &size, &type, name);
        if (type == GL_SAMPLER_2D || type == GL_SAMPLER_CUBE_SHADOW || type == GL_SAMPLER_2D_SHADOW)
            p.set_uniform_int(name, unit++);
    }
}

// Draws one small triangle with the program: llvmpipe translates a program
// to machine code at its first draw, so this catches what linking does not.
void draw_with(const ShaderProgram& p) {
    p.use();
    if (p.program) assign_sampler_units(p);
    glBegin(GL_TRIANGLES);
    glNormal3f(0, 0, 1);
    glTexCoord2f(0, 0);
    glVertex3f(-0.5f, -0.5f, 0);
    glTexCoord2f(1, 0);
    glVertex3f(0.5f, -0.5f, 0);
    glTexCoord2f(0, 1);
    glVertex3f(0, 0.5f, 0);
    glEnd();
    glFinish();
}

// Death tests here build programs in the child, which needs its own GL
// context: the child re-runs the test from the start instead of forking.
void use_threadsafe_death_tests() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

}  // namespace

TEST(ShaderRegistry, BuildsEverySlotInOrder) {
    shader_test_setup();
    ShaderRegistry registry;
    for (int i = 0; i < SHADER_REGISTRY_SLOTS; ++i) {
        SCOPED_TRACE(i);
        ShaderProgram* p = registry.slot(i);
        if (i == 7) {
            EXPECT_EQ(p, nullptr);
            continue;
        }
        ASSERT_NE(p, nullptr);
        if (i == 31) {
            EXPECT_EQ(p, registry.empty_program);
            EXPECT_EQ(p->program, 0u);
            EXPECT_TRUE(p->vertex_file.empty() && p->fragment_file.empty());
            continue;
        }
        EXPECT_EQ(p->kind, SHADER_KIND_GLSL);
        EXPECT_NE(p->program, 0u);
        EXPECT_EQ(link_status(*p), 1) << p->vertex_file << " + " << p->fragment_file;
        draw_with(*p);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << p->vertex_file << " + " << p->fragment_file;
    }
    // Spot checks that members and slots agree, including the shared files.
    EXPECT_EQ(registry.slot(0), registry.billboard);
    EXPECT_EQ(registry.slot(18), registry.nolight_tex);
    EXPECT_EQ(registry.nolight_tex->vertex_file, "simple.vert");
    EXPECT_EQ(registry.twister->vertex_file, "twister.vert");
    EXPECT_EQ(registry.twister->fragment_file, "multi_specular_bump.frag");
    EXPECT_EQ(registry.slot(32), nullptr);
    EXPECT_EQ(registry.slot(-1), nullptr);
    // Slot programs are built in slot order, so GL names grow with the slot.
    EXPECT_LT(registry.billboard->program, registry.blocked->program);
    EXPECT_LT(registry.single_specular_bump->program, registry.twister->program);
}

// Every uniform that the scene drawing and the effects set exists in the
// program that gets it (a uniform the compiler removed would be fatal).
TEST(ShaderRegistry, ProgramsHaveTheUniformsTheirCallersSet) {
    shader_test_setup();
    ShaderRegistry registry;
    const Matrix4 identity;
    const ShaderProgram* light_passes[] = {registry.shadow_cube_single_material_notex,
                                           registry.shadow_cube_single_material_tex};
    for (const ShaderProgram* p : light_passes) {
        p->use();
        p->set_uniform_int("shadow", 0);
        p->set_uniform_mat4("camera_view_matrix_inv", identity);
        p->set_uniform_mat4("light_view_matrix", identity);
        p->set_uniform_mat4("light_projection_matrix", identity);
    }
    registry.shadow_cube_single_material_tex->set_uniform_int("texture", 1);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // The unshadowed draw bounds the light loop of the programs that declare
    // it, and only of those; an empty program has no uniforms at all.
    EXPECT_TRUE(registry.multi_material_notex->has_uniform("unused_lights"));
    EXPECT_TRUE(registry.multi_material_tex->has_uniform("unused_lights"));
    EXPECT_FALSE(registry.nolight_tex->has_uniform("unused_lights"));
    EXPECT_FALSE(registry.empty_program->has_uniform("unused_lights"));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(ShaderProgram, EffectProgramsBuildAndTakeTheirUniforms) {
    shader_test_setup();
    for (const auto& files : EFFECT_PROGRAMS) {
        SCOPED_TRACE(files[1]);
        ShaderProgram p(files[0], files[1]);
        EXPECT_EQ(p.kind, SHADER_KIND_GLSL);
        EXPECT_EQ(link_status(p), 1);
        draw_with(p);
        EXPECT_EQ(p.vertex_file, files[0]);
    }
    ShaderProgram blur(EFFECT_PROGRAMS[0][0], EFFECT_PROGRAMS[0][1]);
    blur.use();
    blur.set_uniform_vec4("RadialBlurParams", 0.5f, 0.5f, 0.9f, 1.0f);
    ShaderProgram blocks(EFFECT_PROGRAMS[2][0], EFFECT_PROGRAMS[2][1]);
    blocks.use();
    blocks.set_uniform_vec3("right", 1, 0, 0);
    blocks.set_uniform_vec3("up", 0, 1, 0);
    blocks.set_uniform_float("size", 0.1f);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A bare name is looked up under "data/common/shaders/", a path as given.
TEST(ShaderProgram, FindsBareNamesInTheShaderFolder) {
    shader_test_setup();
    ShaderProgram bare("simple.vert", "nolight_tex.frag");
    ShaderProgram full("data/common/shaders/simple.vert", "data/common/shaders/nolight_tex.frag");
    EXPECT_EQ(link_status(bare), 1);
    EXPECT_EQ(link_status(full), 1);
    EXPECT_EQ(bare.vertex_file, "simple.vert");
    EXPECT_STREQ(SHADER_FOLDER, "data/common/shaders/");
}

// In write mode only the name under the shader folder is collected; in read
// mode the bare name is found in the packed data file with no loose file in
// reach.
TEST(ShaderProgram, BareNamesResolveThroughThePackedDataFile) {
    shader_test_setup();
    data_clear_entries();
    data_mode = DATA_WRITE;
    ShaderProgram written("simple.vert", "nolight_tex.frag");
    std::vector<std::string> names;
    for (const DataEntry& entry : data_entries()) names.push_back(entry.name);
    EXPECT_EQ(names, (std::vector<std::string>{"data/common/shaders/simple.vert",
                                               "data/common/shaders/nolight_tex.frag"}));

    char folder[] = "/tmp/pluvos_shader_test_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string packed = std::string(folder) + "/data.ztl";
    write_datafile_to(packed.c_str());
    data_clear_entries();
    ASSERT_EQ(chdir(folder), 0);
    data_mode = DATA_READ;
    read_datafile_from("data.ztl");
    ShaderProgram read("simple.vert", "nolight_tex.frag");
    EXPECT_EQ(link_status(read), 1);
    EXPECT_EQ(data_used_entry_count(), 2);

    data_clear_entries();
    data_mode = DATA_LOOSE;
    EXPECT_EQ(unlink(packed.c_str()), 0);
    EXPECT_EQ(rmdir(folder), 0);
    ASSERT_EQ(chdir(PLUVOS_SOURCE_DIR), 0);
}

// An ARB pair builds as ARB; `use` binds it and draws with it; the empty
// program returns to the fixed function.
TEST(ShaderProgram, ArbPairBuildsAndDraws) {
    shader_test_setup(64, 64);
    ShaderProgram arb("tests/fixtures/shaders/arb_green.vp", "tests/fixtures/shaders/arb_green.fp");
    EXPECT_EQ(arb.kind, SHADER_KIND_ARB);
    EXPECT_EQ(arb.program, 0u);
    EXPECT_NE(arb.arb_vertex_program, 0u);
    EXPECT_NE(arb.arb_fragment_program, 0u);

    glColor4f(1, 0, 0, 1);
    arb.use();
    EXPECT_TRUE(glIsEnabled(GL_VERTEX_PROGRAM_ARB));
    EXPECT_TRUE(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB));
    draw_screen_quad();
    TestPixel green = test_read_pixel(32, 32);
    EXPECT_EQ(green.r, 0);
    EXPECT_EQ(green.g, 255);

    ShaderProgram empty;
    EXPECT_EQ(empty.kind, SHADER_KIND_NONE);
    empty.use();
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_PROGRAM_ARB));
    EXPECT_FALSE(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB));
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);
    draw_screen_quad();
    TestPixel red = test_read_pixel(32, 32);
    EXPECT_EQ(red.r, 255);
    EXPECT_EQ(red.g, 0);

    ShaderProgram glsl("simple.vert", "nolight_tex.frag");
    glsl.use();
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(GLuint(current), glsl.program);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(ShaderProgramDeathTest, MissingSourceIsFatal) {
    use_threadsafe_death_tests();
    EXPECT_FATAL(
        {
            shader_test_setup();
            ShaderProgram("nosuch.vert", "simple.vert");
        },
        "Can't read shader file nosuch.vert\n");
    // The vertex file is read first, then the fragment file.
    EXPECT_FATAL(
        {
            shader_test_setup();
            ShaderProgram("simple.vert", "nosuch.frag");
        },
        "Can't read shader file nosuch.frag\n");
}

TEST(ShaderProgramDeathTest, CompileAndLinkFailuresCarryLogAndSource) {
    use_threadsafe_death_tests();
    ASSERT_EQ(chdir(PLUVOS_SOURCE_DIR), 0);
    const std::string bad_vertex = read_text("tests/fixtures/shaders/syntax_error.vert");
    const std::string bad_fragment = read_text("tests/fixtures/shaders/syntax_error.frag");
    const std::string arb_fragment = read_text("tests/fixtures/shaders/arb_green.fp");
    ASSERT_FALSE(bad_vertex.empty() || bad_fragment.empty() || arb_fragment.empty());
    // The message: the fixed text, the driver's log, the separator and the
    // whole source.
    auto failure = [](const char* head, const std::string& source) {
        return death_pattern(head) + "(.|\n)+" + death_pattern("\n---\n" + source);
    };
    EXPECT_EXIT(
        {
            shader_test_setup();
            ShaderProgram("tests/fixtures/shaders/syntax_error.vert", "nolight_tex.frag");
        },
        ::testing::ExitedWithCode(1),
        failure("--- Vertex shader compile failed, log:\n ", bad_vertex));
    EXPECT_EXIT(
        {
            shader_test_setup();
            ShaderProgram("simple.vert", "tests/fixtures/shaders/syntax_error.frag");
        },
        ::testing::ExitedWithCode(1),
        failure("--- Fragment shader compile failed, log:\n ", bad_fragment));
    // A GLSL vertex source makes the pair GLSL: the ARB fragment source is
    // handed to the GLSL compiler and fails there.
    EXPECT_EXIT(
        {
            shader_test_setup();
            ShaderProgram("simple.vert", "tests/fixtures/shaders/arb_green.fp");
        },
        ::testing::ExitedWithCode(1),
        failure("--- Fragment shader compile failed, log:\n ", arb_fragment));
    EXPECT_EXIT(
        {
            shader_test_setup();
            ShaderProgram("tests/fixtures/shaders/no_main.vert", "nolight_tex.frag");
        },
        ::testing::ExitedWithCode(1),
        death_pattern("--- Shader linking failed, log:\n ") + "(.|\n)+" + death_pattern("\n---\n"));
}

TEST(ShaderProgramDeathTest, ArbFailuresShowTheDriverErrorThenThePlaceholderBox) {
    use_threadsafe_death_tests();
    const std::string placeholder =
        death_pattern("Error\n\nError in file src/util/shaderprogram/shaderprogram.cpp:");
    // An ARB vertex program needs an ARB fragment program.
    EXPECT_EXIT(
        {
            shader_test_setup();
            ShaderProgram("tests/fixtures/shaders/arb_green.vp", "nolight_tex.frag");
        },
        ::testing::ExitedWithCode(1), placeholder);
    EXPECT_EXIT(
        {
            shader_test_setup();
            ShaderProgram("tests/fixtures/shaders/arb_broken.vp",
                          "tests/fixtures/shaders/arb_green.fp");
        },
        ::testing::ExitedWithCode(1),
        death_pattern("Error\n\nVertex program error at position: ") + "[0-9]+\n(.|\n)*" + placeholder);
    EXPECT_EXIT(
        {
            shader_test_setup();
            ShaderProgram("tests/fixtures/shaders/arb_green.vp",
                          "tests/fixtures/shaders/arb_broken.fp");
        },
        ::testing::ExitedWithCode(1),
        death_pattern("Error\n\nFragment program error at position: ") + "[0-9]+\n(.|\n)*" +
            placeholder);
}

// The look-up failure names the uniform and the program handle. The child is
// forked so that the handle is the one built here.
TEST(ShaderProgramDeathTest, UnknownOrRemovedUniformIsFatal) {
    GTEST_FLAG_SET(death_test_style, "fast");
    shader_test_setup();
    ShaderProgram p("simple.vert", "tests/fixtures/shaders/unused_uniform.frag");
    p.use();
    p.set_uniform_vec4("tint", 1, 1, 1, 1);
    const std::string handle = std::to_string(p.program);
    EXPECT_FATAL(p.set_uniform_float("unused_gain", 2.0f),
                 "Couldn't find uniform unused_gain in " + handle);
    EXPECT_FATAL(p.set_uniform_int("nosuch", 0), "Couldn't find uniform nosuch in " + handle);
    // A program without GLSL (the empty one) has no uniforms at all.
    ShaderProgram empty;
    EXPECT_FATAL(empty.set_uniform_mat4("light_view_matrix", Matrix4()),
                 "Couldn't find uniform light_view_matrix in 0");
}
