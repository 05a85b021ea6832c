// Shader programs: a vertex and a fragment program, either GLSL (shader
// objects, compiled and linked) or ARB assembly (told apart by "!!ARB" at the
// start of the vertex source), built when constructed and bound with `use`.
//
// Sources are read through the data access layer, first by the name as given
// and then under "data/common/shaders/", so the registry passes bare names and
// the effects full paths. Every failure to read or build is fatal with the
// driver's log; there is no fallback program.
//
// Ownership: the constructor creates the GL objects of a build; a copy shares
// them. A build stays until a reload replaces it or the last program holding
// it is destroyed: then its GL objects are deleted as soon as no copy holds it
// any more (GL itself keeps a program that is still current until it is
// unbound). Every
// program built from files is known to reload_shader_programs while it
// exists. All operations need a current OpenGL context.
#pragma once

#include <GL/glew.h>

#include <memory>
#include <string>
#include <vector>

#include "util/matrix/matrix.h"

// What `program` and the ARB names hold.
enum ShaderKind {
    SHADER_KIND_NONE = -1,  // built without files: `use` selects the fixed function
    SHADER_KIND_GLSL = 0,
    SHADER_KIND_ARB = 1,
};

// Folder searched for a source that is not found under its name as given.
extern const char* const SHADER_FOLDER;  // "data/common/shaders/"

// The GL objects of one build (defined with the program's code).
struct ShaderBuild;

struct ShaderProgram {
    std::string vertex_file;    // as given (empty for the empty program)
    std::string fragment_file;
    GLhandleARB vertex_shader = 0;    // GLSL shader objects
    GLhandleARB fragment_shader = 0;
    GLhandleARB program = 0;          // GLSL program object; 0 if none
    GLuint arb_vertex_program = 0;    // ARB program names
    GLuint arb_fragment_program = 0;
    int kind = SHADER_KIND_NONE;      // a ShaderKind
    // The uniforms the program's callers set: every name a setter was called
    // with, and those declared ahead with expect_uniform. A reload whose new
    // build lacks one of them is refused. Recorded by the (const) setters.
    mutable std::vector<std::string> caller_uniforms;
    // The current build came from a reload (a --loose run's F5).
    bool reloaded = false;

    // The empty program: nothing read or built, `program` 0.
    ShaderProgram() = default;
    // Reads both sources (vertex first) and builds the pair.
    ShaderProgram(const char* vertex_file, const char* fragment_file);
    ShaderProgram(const ShaderProgram& other);
    ShaderProgram& operator=(const ShaderProgram& other);
    ~ShaderProgram();

    // Reads both sources again and builds a new pair; on success the program
    // uses it from now on and the replaced build is released once no copy
    // holds it. A source that cannot be read, compiled, linked or loaded, or
    // a new build that lacks one of `caller_uniforms`, leaves the program as
    // it was and returns false with one message in `log`: the file (or both
    // files) concerned, what is wrong and the driver's log.
    bool reload(std::string* log);

    // Declares a uniform that a caller sets on this program, before it first
    // does: a reload in between must keep it too.
    void expect_uniform(const char* name);

    // GLSL: makes `program` current. ARB: no GLSL program, both ARB targets
    // enabled with this pair bound. The empty program: both ARB targets
    // disabled and no GLSL program, that is the fixed-function pipeline.
    void use() const;

    // Uniform setters of a GLSL program, looked up by name at every call; the
    // program must be current (`use`). A name the program lacks (also one
    // the compiler removed as unused) is fatal:
    // "Couldn't find uniform %s in %i" with the name and `program`. In a
    // build from a reload it is not: the reload could only check the names
    // known before it, so a name first set afterwards that the new build
    // lacks is reported once on standard error and its value dropped.
    void set_uniform_int(const char* name, int value) const;
    void set_uniform_float(const char* name, float value) const;
    void set_uniform_vec3(const char* name, float x, float y, float z) const;
    void set_uniform_vec4(const char* name, float x, float y, float z, float w) const;
    // Loaded as stored: column-major, not transposed.
    void set_uniform_mat4(const char* name, const Matrix4& matrix) const;
    // Whether a GLSL program has an active uniform of that name (false for
    // other kinds), for uniforms that only some programs of a slot declare.
    bool has_uniform(const char* name) const;

private:
    std::shared_ptr<ShaderBuild> build;  // null for the empty program
    GLint uniform_location(const char* name) const;
    void adopt(std::shared_ptr<ShaderBuild> replacement);
    void build_glsl(const char* vertex_source, const char* fragment_source);
    void build_arb(const char* vertex_source, const char* fragment_source);
};

// Reloads every program built from files that exists now (the registry's and
// the effects'), each by ShaderProgram::reload. Returns the number that
// failed and kept their previous build, with their messages in `log` ("" when
// all were rebuilt); programs that fail alike (one broken file that several
// programs share) give one message.
int reload_shader_programs(std::string* log);
// The same for the programs with a source among `files` only (a file names a
// source as given or under SHADER_FOLDER); `tried` gets their number.
int reload_shader_programs_reading(const std::vector<std::string>& files, std::string* log, int* tried);
// Whether `file` is a source of a program that exists now.
bool is_shader_source(const std::string& file);
// The number of programs that reload_shader_programs reloads.
int shader_program_count();
