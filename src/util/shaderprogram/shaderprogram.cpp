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
// SHADER_FOLDER; null when neither can be read. The caller frees it.
char* try_read_shader_source(const std::string& name) {
    char* source = load_file(name.c_str(), "rt", true, nullptr);
    if (!source) source = load_file((SHADER_FOLDER + name).c_str(), "rt", true, nullptr);
    return source;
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
    list_add(this);
    return *this;
}

ShaderProgram::~ShaderProgram() { list_remove(this); }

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
    GLint location = glGetUniformLocationARB(program, name);
    if (location == -1) FATAL("Couldn't find uniform %s in %i", name, int(program));
    return location;
}

bool ShaderProgram::has_uniform(const char* name) const {
    return kind == SHADER_KIND_GLSL && glGetUniformLocationARB(program, name) != -1;
}

void ShaderProgram::set_uniform_int(const char* name, int value) const {
    glUniform1iARB(uniform_location(name), value);
}

void ShaderProgram::set_uniform_float(const char* name, float value) const {
    glUniform1fARB(uniform_location(name), value);
}

void ShaderProgram::set_uniform_vec3(const char* name, float x, float y, float z) const {
    glUniform3fARB(uniform_location(name), x, y, z);
}

void ShaderProgram::set_uniform_vec4(const char* name, float x, float y, float z, float w) const {
    glUniform4fARB(uniform_location(name), x, y, z, w);
}

void ShaderProgram::set_uniform_mat4(const char* name, const Matrix4& matrix) const {
    glUniformMatrix4fvARB(uniform_location(name), 1, GL_FALSE, matrix.m);
}

bool ShaderProgram::reload(std::string* log) {
    char* vertex_source = try_read_shader_source(vertex_file);
    char* fragment_source = vertex_source ? try_read_shader_source(fragment_file) : nullptr;
    bool ok = false;
    if (!vertex_source || !fragment_source) {
        *log = "Can't read shader file " + (vertex_source ? fragment_file : vertex_file) + "\n";
    } else if (!is_arb_source(vertex_source)) {
        GLhandleARB vertex = 0, fragment = 0, linked = 0;
        std::string driver_log;
        if (!try_compile_shader(GL_VERTEX_SHADER_ARB, vertex_source, &vertex, &driver_log)) {
            *log = "--- Vertex shader compile failed, log:\n " + driver_log + "\n---\n";
        } else if (!try_compile_shader(GL_FRAGMENT_SHADER_ARB, fragment_source, &fragment, &driver_log)) {
            *log = "--- Fragment shader compile failed, log:\n " + driver_log + "\n---\n";
            glDeleteObjectARB(vertex);
        } else if (!try_link_program(vertex, fragment, &linked, &driver_log)) {
            *log = "--- Shader linking failed, log:\n " + driver_log + "\n---\n";
            glDeleteObjectARB(vertex);
            glDeleteObjectARB(fragment);
        } else {
            glValidateProgramARB(linked);
            vertex_shader = vertex;
            fragment_shader = fragment;
            program = linked;
            arb_vertex_program = arb_fragment_program = 0;
            kind = SHADER_KIND_GLSL;
            ok = true;
        }
    } else if (!is_arb_source(fragment_source)) {
        *log = "The fragment program of an ARB vertex program is not ARB assembly\n";
    } else {
        GLuint vertex = 0, fragment = 0;
        std::string message;
        if (!try_load_arb_program(GL_VERTEX_PROGRAM_ARB, vertex_source,
                                  "Vertex program error at position: %d\n%s\n", &vertex, &message)) {
            *log = message;
        } else if (!try_load_arb_program(GL_FRAGMENT_PROGRAM_ARB, fragment_source,
                                         "Fragment program error at position: %d\n%s\n", &fragment,
                                         &message)) {
            *log = message;
            glDeleteProgramsARB(1, &vertex);
        } else {
            arb_vertex_program = vertex;
            arb_fragment_program = fragment;
            vertex_shader = fragment_shader = program = 0;
            kind = SHADER_KIND_ARB;
            ok = true;
        }
    }
    free(vertex_source);
    free(fragment_source);
    return ok;
}

int reload_shader_programs(std::string* log) {
    log->clear();
    int failed = 0;
    // A copy of the list: reloading adds or removes no program, but the list
    // must not be walked while it could change.
    std::vector<ShaderProgram*> live = program_list().live;
    for (ShaderProgram* program : live) {
        std::string one;
        if (program->reload(&one)) continue;
        ++failed;
        *log += program->vertex_file + " + " + program->fragment_file + ":\n" + one;
    }
    return failed;
}

int shader_program_count() { return static_cast<int>(program_list().live.size()); }
