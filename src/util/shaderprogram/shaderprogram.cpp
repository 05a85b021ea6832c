// Shader programs: reading the sources, building GLSL and ARB pairs, binding
// and uniform setters.
#include "util/shaderprogram/shaderprogram.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/message_box.h"
#include "util/data/datafile.h"
#include "util/util/fatal.h"

const char* const SHADER_FOLDER = "data/common/shaders/";

// The GL objects of one build, shared by a program and its copies. A build
// that a reload replaced is deleted with its last holder; one that was never
// replaced lives until the process ends, as every build did before reloads.
struct ShaderBuild {
    int kind = SHADER_KIND_NONE;
    GLhandleARB vertex_shader = 0;
    GLhandleARB fragment_shader = 0;
    GLhandleARB program = 0;
    GLuint arb_vertex_program = 0;
    GLuint arb_fragment_program = 0;
    bool replaced = false;

    ShaderBuild() = default;
    ShaderBuild(const ShaderBuild&) = delete;
    ShaderBuild& operator=(const ShaderBuild&) = delete;
    ~ShaderBuild() {
        if (!replaced) return;
        // A program still current, and the shaders still attached to it, are
        // only flagged: GL deletes them when they are unbound.
        if (program) glDeleteObjectARB(program);
        if (vertex_shader) glDeleteObjectARB(vertex_shader);
        if (fragment_shader) glDeleteObjectARB(fragment_shader);
        if (arb_vertex_program) glDeleteProgramsARB(1, &arb_vertex_program);
        if (arb_fragment_program) glDeleteProgramsARB(1, &arb_fragment_program);
    }
};

namespace {

const char ARB_SIGNATURE[] = "!!ARB";

// Every ShaderProgram built from files that exists now, for reloading.
struct ShaderProgramList {
    std::vector<ShaderProgram*> live;
};

// Made on first use and never destroyed, so that a program destroyed at
// process exit, in whatever order, still finds it.
ShaderProgramList& program_list() {
    static ShaderProgramList* list = new ShaderProgramList();
    return *list;
}

void list_add(ShaderProgram* program) {
    if (!program->vertex_file.empty()) program_list().live.push_back(program);
}

void list_remove(ShaderProgram* program) {
    std::vector<ShaderProgram*>& live = program_list().live;
    for (size_t i = 0; i < live.size(); ++i) {
        if (live[i] == program) {
            live.erase(live.begin() + static_cast<long>(i));
            return;
        }
    }
}

// The zero-terminated source of `name`, by the name as given or else under
// SHADER_FOLDER, with the path it was read from in `path`; null when neither
// can be read. The caller frees it.
char* try_read_shader_source(const std::string& name, std::string* path) {
    *path = name;
    char* source = load_file(name.c_str(), "rt", true, nullptr);
    if (!source) {
        *path = SHADER_FOLDER + name;
        source = load_file(path->c_str(), "rt", true, nullptr);
    }
    return source;
}

char* try_read_shader_source(const std::string& name) {
    std::string path;
    return try_read_shader_source(name, &path);
}

// The same; fatal when neither can be read.
char* read_shader_source(const std::string& name) {
    char* source = try_read_shader_source(name);
    if (!source) FATAL("Can't read shader file %s\n", name.c_str());
    return source;
}

bool is_arb_source(const char* source) {
    return strncmp(source, ARB_SIGNATURE, sizeof(ARB_SIGNATURE) - 1) == 0;
}

// The info log of a shader or program object ("" when the driver has none).
std::string info_log(GLhandleARB object) {
    GLint length = 0;
    glGetObjectParameterivARB(object, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
    if (length <= 0) return std::string();
    std::vector<char> log(size_t(length) + 1, '\0');
    GLsizei written = 0;
    glGetInfoLogARB(object, length, &written, log.data());
    return std::string(log.data());
}

// Compiles one GLSL shader; false with the driver's log on failure (the
// shader object is deleted then).
bool try_compile_shader(GLenum type, const char* source, GLhandleARB* shader, std::string* log) {
    *shader = glCreateShaderObjectARB(type);
    glShaderSourceARB(*shader, 1, &source, nullptr);
    glCompileShaderARB(*shader);
    *log = info_log(*shader);
    GLint status = 0;
    glGetObjectParameterivARB(*shader, GL_OBJECT_COMPILE_STATUS_ARB, &status);
    if (status == 1) return true;
    glDeleteObjectARB(*shader);
    *shader = 0;
    return false;
}

GLhandleARB compile_shader(GLenum type, const char* source, const char* failure_format) {
    GLhandleARB shader = 0;
    std::string log;
    if (!try_compile_shader(type, source, &shader, &log)) FATAL(failure_format, log.c_str(), source);
    return shader;
}

// Links a program of the two shaders; false with the driver's log on failure
// (the program object is deleted then).
bool try_link_program(GLhandleARB vertex, GLhandleARB fragment, GLhandleARB* program, std::string* log) {
    *program = glCreateProgramObjectARB();
    glAttachObjectARB(*program, vertex);
    glAttachObjectARB(*program, fragment);
    glLinkProgramARB(*program);
    *log = info_log(*program);
    GLint status = 0;
    glGetObjectParameterivARB(*program, GL_OBJECT_LINK_STATUS_ARB, &status);
    if (status == 1) return true;
    glDeleteObjectARB(*program);
    *program = 0;
    return false;
}

// Loads one ARB assembly program into a fresh name bound to `target`; false
// with the driver's message formatted by `failure_format` (position, error
// string) on an error position (the name is deleted then).
bool try_load_arb_program(GLenum target, const char* source, const char* failure_format, GLuint* name,
                          std::string* message) {
    glGenProgramsARB(1, name);
    glBindProgramARB(target, *name);
    glProgramStringARB(target, GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(strlen(source)), source);
    GLint position = -1;
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
    if (position == -1) return true;
    const char* error = reinterpret_cast<const char*>(glGetString(GL_PROGRAM_ERROR_STRING_ARB));
    if (!error) error = "";
    int length = snprintf(nullptr, 0, failure_format, position, error);
    std::vector<char> text(size_t(length > 0 ? length : 0) + 1, '\0');
    snprintf(text.data(), text.size(), failure_format, position, error);
    *message = text.data();
    // The rejected string also raised GL_INVALID_OPERATION: reported here, so
    // it is taken off the error flag.
    glGetError();
    glDeleteProgramsARB(1, name);
    *name = 0;
    return false;
}

// The same; on an error position the driver's message box and then the
// placeholder report.
GLuint load_arb_program(GLenum target, const char* source, const char* failure_format) {
    GLuint name = 0;
    std::string message;
    if (!try_load_arb_program(target, source, failure_format, &name, &message)) {
        platform_message_box("Error", message.c_str(), MESSAGE_BOX_OK, MESSAGE_ICON_ERROR);
        FATAL_PLACEHOLDER();
    }
    return name;
}

}  // namespace

ShaderProgram::ShaderProgram(const ShaderProgram& other) { *this = other; }

ShaderProgram& ShaderProgram::operator=(const ShaderProgram& other) {
    if (this == &other) return *this;
    list_remove(this);
    vertex_file = other.vertex_file;
    fragment_file = other.fragment_file;
    vertex_shader = other.vertex_shader;
    fragment_shader = other.fragment_shader;
    program = other.program;
    arb_vertex_program = other.arb_vertex_program;
    arb_fragment_program = other.arb_fragment_program;
    kind = other.kind;
    caller_uniforms = other.caller_uniforms;
    reloaded = other.reloaded;
    build = other.build;
    list_add(this);
    return *this;
}

ShaderProgram::~ShaderProgram() {
    // The last program holding its build takes the build's GL objects along.
    if (build && build.use_count() == 1) build->replaced = true;
    list_remove(this);
}

ShaderProgram::ShaderProgram(const char* vertex_file, const char* fragment_file)
    : vertex_file(vertex_file), fragment_file(fragment_file) {
    list_add(this);
    char* vertex_source = read_shader_source(this->vertex_file);
    char* fragment_source = read_shader_source(this->fragment_file);
    if (!is_arb_source(vertex_source)) {
        // GLSL whatever the fragment source begins with.
        kind = SHADER_KIND_GLSL;
        build_glsl(vertex_source, fragment_source);
    } else {
        if (!is_arb_source(fragment_source)) FATAL_PLACEHOLDER();
        kind = SHADER_KIND_ARB;
        build_arb(vertex_source, fragment_source);
    }
    free(vertex_source);
    free(fragment_source);
    build = std::make_shared<ShaderBuild>();
    build->kind = kind;
    build->vertex_shader = vertex_shader;
    build->fragment_shader = fragment_shader;
    build->program = program;
    build->arb_vertex_program = arb_vertex_program;
    build->arb_fragment_program = arb_fragment_program;
}

void ShaderProgram::adopt(std::shared_ptr<ShaderBuild> replacement) {
    if (build) build->replaced = true;  // deleted once no copy holds it
    build = std::move(replacement);
    kind = build->kind;
    vertex_shader = build->vertex_shader;
    fragment_shader = build->fragment_shader;
    program = build->program;
    arb_vertex_program = build->arb_vertex_program;
    arb_fragment_program = build->arb_fragment_program;
    reloaded = true;
}

void ShaderProgram::expect_uniform(const char* name) {
    for (const std::string& known : caller_uniforms)
        if (known == name) return;
    caller_uniforms.push_back(name);
}

void ShaderProgram::build_glsl(const char* vertex_source, const char* fragment_source) {
    vertex_shader = compile_shader(GL_VERTEX_SHADER_ARB, vertex_source,
                                   "--- Vertex shader compile failed, log:\n %s\n---\n%s");
    fragment_shader = compile_shader(GL_FRAGMENT_SHADER_ARB, fragment_source,
                                     "--- Fragment shader compile failed, log:\n %s\n---\n%s");
    std::string log;
    if (!try_link_program(vertex_shader, fragment_shader, &program, &log))
        FATAL("--- Shader linking failed, log:\n %s\n---\n", log.c_str());
    // Validation depends on the state at this moment (samplers, bound
    // textures), not on the program: its result is not a build failure.
    glValidateProgramARB(program);
}

void ShaderProgram::build_arb(const char* vertex_source, const char* fragment_source) {
    arb_vertex_program = load_arb_program(GL_VERTEX_PROGRAM_ARB, vertex_source,
                                          "Vertex program error at position: %d\n%s\n");
    arb_fragment_program = load_arb_program(GL_FRAGMENT_PROGRAM_ARB, fragment_source,
                                            "Fragment program error at position: %d\n%s\n");
}

void ShaderProgram::use() const {
    switch (kind) {
        case SHADER_KIND_GLSL:
            glUseProgramObjectARB(program);
            break;
        case SHADER_KIND_ARB:
            glUseProgramObjectARB(0);
            glEnable(GL_FRAGMENT_PROGRAM_ARB);
            glEnable(GL_VERTEX_PROGRAM_ARB);
            glBindProgramARB(GL_VERTEX_PROGRAM_ARB, arb_vertex_program);
            glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, arb_fragment_program);
            break;
        default:
            glDisable(GL_FRAGMENT_PROGRAM_ARB);
            glDisable(GL_VERTEX_PROGRAM_ARB);
            glUseProgramObjectARB(0);
            break;
    }
}

GLint ShaderProgram::uniform_location(const char* name) const {
    // A reloaded ARB pair has no GLSL program to ask.
    const GLint location =
        reloaded && kind != SHADER_KIND_GLSL ? -1 : glGetUniformLocationARB(program, name);
    bool known = false;
    for (const std::string& seen : caller_uniforms)
        if (seen == name) known = true;
    if (location == -1) {
        if (!reloaded) FATAL("Couldn't find uniform %s in %i", name, int(program));
        if (!known) {
            fprintf(stderr,
                    "Shader program %s + %s, as reloaded, has no uniform %s, which its caller sets: "
                    "its value is dropped until a reload brings it back\n",
                    vertex_file.c_str(), fragment_file.c_str(), name);
        }
    }
    if (!known) caller_uniforms.push_back(name);
    return location;
}

bool ShaderProgram::has_uniform(const char* name) const {
    return kind == SHADER_KIND_GLSL && glGetUniformLocationARB(program, name) != -1;
}

// Location -1 only comes from a reloaded build that lacks the uniform: the
// value is dropped (see the header).
void ShaderProgram::set_uniform_int(const char* name, int value) const {
    const GLint location = uniform_location(name);
    if (location != -1) glUniform1iARB(location, value);
}

void ShaderProgram::set_uniform_float(const char* name, float value) const {
    const GLint location = uniform_location(name);
    if (location != -1) glUniform1fARB(location, value);
}

void ShaderProgram::set_uniform_vec3(const char* name, float x, float y, float z) const {
    const GLint location = uniform_location(name);
    if (location != -1) glUniform3fARB(location, x, y, z);
}

void ShaderProgram::set_uniform_vec4(const char* name, float x, float y, float z, float w) const {
    const GLint location = uniform_location(name);
    if (location != -1) glUniform4fARB(location, x, y, z, w);
}

void ShaderProgram::set_uniform_mat4(const char* name, const Matrix4& matrix) const {
    const GLint location = uniform_location(name);
    if (location != -1) glUniformMatrix4fvARB(location, 1, GL_FALSE, matrix.m);
}

bool ShaderProgram::reload(std::string* log) {
    std::string vertex_path, fragment_path;
    char* vertex_source = try_read_shader_source(vertex_file, &vertex_path);
    char* fragment_source = vertex_source ? try_read_shader_source(fragment_file, &fragment_path) : nullptr;
    const std::string both = vertex_path + " + " + fragment_path;
    std::string failure;  // "" while the new build is good
    std::shared_ptr<ShaderBuild> next = std::make_shared<ShaderBuild>();
    // Until it is adopted, whatever the new build made is deleted with it.
    next->replaced = true;
    if (!vertex_source || !fragment_source) {
        failure = "Can't read shader file " + (vertex_source ? fragment_file : vertex_file) + "\n";
    } else if (!is_arb_source(vertex_source)) {
        next->kind = SHADER_KIND_GLSL;
        std::string driver_log;
        if (!try_compile_shader(GL_VERTEX_SHADER_ARB, vertex_source, &next->vertex_shader, &driver_log)) {
            failure = vertex_path + ": Vertex shader compile failed, log:\n " + driver_log + "\n";
        } else if (!try_compile_shader(GL_FRAGMENT_SHADER_ARB, fragment_source, &next->fragment_shader,
                                       &driver_log)) {
            failure = fragment_path + ": Fragment shader compile failed, log:\n " + driver_log + "\n";
        } else if (!try_link_program(next->vertex_shader, next->fragment_shader, &next->program,
                                     &driver_log)) {
            failure = both + ": Shader linking failed, log:\n " + driver_log + "\n";
        } else {
            glValidateProgramARB(next->program);
            for (const std::string& name : caller_uniforms) {
                if (glGetUniformLocationARB(next->program, name.c_str()) == -1) {
                    failure = both + ": no uniform " + name + ", which the program's caller sets\n";
                    break;
                }
            }
        }
    } else if (!is_arb_source(fragment_source)) {
        failure = fragment_path + ": not ARB assembly, as the ARB vertex program " + vertex_path + " needs\n";
    } else {
        next->kind = SHADER_KIND_ARB;
        std::string message;
        if (!try_load_arb_program(GL_VERTEX_PROGRAM_ARB, vertex_source,
                                  "Vertex program error at position: %d\n%s\n", &next->arb_vertex_program,
                                  &message)) {
            failure = vertex_path + ": " + message;
        } else if (!try_load_arb_program(GL_FRAGMENT_PROGRAM_ARB, fragment_source,
                                         "Fragment program error at position: %d\n%s\n",
                                         &next->arb_fragment_program, &message)) {
            failure = fragment_path + ": " + message;
        } else if (!caller_uniforms.empty()) {
            failure = both + ": no uniform " + caller_uniforms.front() +
                   ", which the program's caller sets (ARB programs have none)\n";
        }
    }
    free(vertex_source);
    free(fragment_source);
    *log = failure;
    if (!failure.empty()) return false;  // `next` and its objects go now
    next->replaced = false;
    adopt(std::move(next));
    return true;
}

namespace {

// Whether the source `name` of a program is read from one of `files`.
bool source_among(const std::string& name, const std::vector<std::string>& files) {
    for (const std::string& file : files)
        if (file == name || file == SHADER_FOLDER + name) return true;
    return false;
}

bool reads_any(const ShaderProgram& program, const std::vector<std::string>& files) {
    return !program.vertex_file.empty() &&
           (source_among(program.vertex_file, files) || source_among(program.fragment_file, files));
}

int reload_programs(std::vector<ShaderProgram*> programs, std::string* log) {
    log->clear();
    int failed = 0;
    std::vector<std::string> messages;
    for (ShaderProgram* program : programs) {
        std::string one;
        if (program->reload(&one)) continue;
        ++failed;
        bool seen = false;
        for (const std::string& m : messages) seen = seen || m == one;
        if (seen) continue;
        messages.push_back(one);
        *log += one;
    }
    return failed;
}

}  // namespace

int reload_shader_programs(std::string* log) {
    // A copy of the list: reloading adds or removes no program, but the list
    // must not be walked while it could change.
    return reload_programs(program_list().live, log);
}

int reload_shader_programs_reading(const std::vector<std::string>& files, std::string* log, int* tried) {
    std::vector<ShaderProgram*> programs;
    for (ShaderProgram* program : program_list().live)
        if (reads_any(*program, files)) programs.push_back(program);
    *tried = static_cast<int>(programs.size());
    return reload_programs(programs, log);
}

bool is_shader_source(const std::string& file) {
    for (const ShaderProgram* program : program_list().live)
        if (reads_any(*program, {file})) return true;
    return false;
}

int shader_program_count() { return static_cast<int>(program_list().live.size()); }
