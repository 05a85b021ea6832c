// pluvos-tool render FILE.dae OUT.png: draws one COLLADA model the way a
// model scene of the demo draws it and writes the picture as PNG.
//
// The model is loaded as loose files (textures from the model's folder) into
// an SDL window of the picture's size, gets the registry's seven drawing
// programs and its animation loop, a shadow-casting default light when the
// file brings none, and is drawn at the asked animation time through one of
// the file's cameras or, for a file without cameras, the three-quarter
// overview camera a model scene appends. The background is a dark grey, so
// that black parts of the model stand out.
//
// The shader sources are read from data/common/shaders below the demo's
// working folder: the one given with --demo-dir, else the current folder
// when it holds them, else the "demo" folder beside this program (the build
// puts pluvos-tool next to build/demo/). Paths on the command line are taken
// relative to the current folder either way.
#include <GL/glew.h>
#include <SDL/SDL.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "demo/offline.h"
#include "platform/leak_check.h"
#include "scenes/scene/model_setup.h"
#include "scenes/scene/scene.h"
#include "scenes/scene/shader_registry.h"
#include "tools/pluvos_tool/commands.h"
#include "util/data/datafile.h"
#include "util/objects3d/objects3d.h"
#include "util/texture/png_writer.h"
#include "util/util/fatal.h"

namespace {

const char USAGE[] =
    "usage: pluvos-tool render FILE.dae OUT.png [--size WxH] [--time SECONDS] [--camera N]\n"
    "                          [--no-shadows] [--demo-dir DIR]\n";

const int MAX_PICTURE_SIZE = 4096;
// Shadow maps are as wide as the picture, as in the demo, but no wider than
// this: a cube map costs six faces of its edge squared, per light.
const int MAX_SHADOW_MAP_SIZE = 2048;
const char SHADER_FOLDER[] = "data/common/shaders";

struct RenderRequest {
    const char* model_path = nullptr;
    const char* picture_path = nullptr;
    int width = 640;
    int height = 360;
    float time_seconds = 0;
    int camera = -1;  // a camera of the file; -1 = the first one, or the overview camera
    bool shadows = true;
    const char* demo_dir = nullptr;
};

void parse_size(const char* text, int* width, int* height) {
    char* end = nullptr;
    errno = 0;
    const long w = strtol(text, &end, 10);
    long h = -1;
    if (end != text && *end == 'x') {
        const char* rest = end + 1;
        h = strtol(rest, &end, 10);
        if (end == rest) h = -1;
    }
    if (errno || *end || w < 1 || h < 1 || w > MAX_PICTURE_SIZE || h > MAX_PICTURE_SIZE)
        FATAL("Bad picture size %s: give WIDTHxHEIGHT, each 1 to %i", text, MAX_PICTURE_SIZE);
    *width = (int)w;
    *height = (int)h;
}

float parse_time(const char* text) {
    char* end = nullptr;
    errno = 0;
    const float t = strtof(text, &end);
    if (errno || end == text || *end || !(t >= 0) || t > 1e6f)
        FATAL("Bad animation time %s: give seconds, 0 or more", text);
    return t;
}

int parse_camera(const char* text) {
    char* end = nullptr;
    errno = 0;
    const long n = strtol(text, &end, 10);
    if (errno || end == text || *end || n < 0 || n > INT_MAX)
        FATAL("Bad camera number %s: give 0 for the file's first camera", text);
    return (int)n;
}

// False for a malformed command line (the caller prints the usage); bad
// values of known options are fatal.
bool parse_request(int argc, char** argv, RenderRequest* request) {
    std::vector<const char*> files;
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (!strcmp(arg, "--no-shadows")) {
            request->shadows = false;
        } else if (!strcmp(arg, "--size") && has_value) {
            parse_size(argv[++i], &request->width, &request->height);
        } else if (!strcmp(arg, "--time") && has_value) {
            request->time_seconds = parse_time(argv[++i]);
        } else if (!strcmp(arg, "--camera") && has_value) {
            request->camera = parse_camera(argv[++i]);
        } else if (!strcmp(arg, "--demo-dir") && has_value) {
            request->demo_dir = argv[++i];
        } else if (arg[0] == '-' && arg[1] == '-') {
            return false;
        } else {
            files.push_back(arg);
        }
    }
    if (files.size() != 2) return false;
    request->model_path = files[0];
    request->picture_path = files[1];
    return true;
}

bool holds_shaders(const std::string& dir) {
    struct stat info;
    const std::string path = dir + "/" + SHADER_FOLDER;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The working folder whose data/common/shaders the registry reads.
std::string find_demo_dir(const char* given) {
    if (given) {
        if (!holds_shaders(given)) FATAL("No %s in %s", SHADER_FOLDER, given);
        return given;
    }
    if (holds_shaders(".")) return ".";
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        self[length] = 0;
        std::string beside(self);
        beside = beside.substr(0, beside.rfind('/') + 1) + "demo";
        if (holds_shaders(beside)) return beside;
    }
    FATAL("Can't find %s: run from the demo folder or give --demo-dir", SHADER_FOLDER);
    return std::string();
}

std::string current_dir() {
    char dir[PATH_MAX];
    if (!getcwd(dir, sizeof dir)) FATAL("Can't tell the current folder: %s", strerror(errno));
    return dir;
}

void change_dir(const std::string& dir) {
    if (chdir(dir.c_str()) != 0) FATAL("Can't change to folder %s: %s", dir.c_str(), strerror(errno));
}

void open_window(int width, int height) {
    // Only X11 will do: SDL would otherwise fall back to a driver without
    // OpenGL. A display server started a moment ago may still refuse a
    // connection: try for two seconds.
    setenv("SDL_VIDEODRIVER", "x11", 0);
    int tries = 0;
    while (SDL_Init(SDL_INIT_VIDEO) < 0) {
        if (++tries == 20) FATAL("Video initialization failed: %s\n", SDL_GetError());
        SDL_Delay(100);
    }
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    if (!SDL_SetVideoMode(width, height, 0, SDL_OPENGL | SDL_NOFRAME))
        FATAL("Video mode set failed: %s\n", SDL_GetError());
    SDL_WM_SetCaption("pluvos-tool render", nullptr);
    const GLenum err = glewInit();
    if (err != GLEW_OK)
        FATAL("GLEW Error: %s\n", reinterpret_cast<const char*>(glewGetErrorString(err)));
}

// Loads, sets up and draws the model into the window, then writes the
// picture. Every GL object it makes is released before it returns, while
// the window is still open.
void render_picture(const RenderRequest& request, const std::string& demo_dir) {
    const int width = request.width, height = request.height;
    const float aspect = (float)width / height;
    // The GL state a model scene starts its frames from.
    Scene baseline;
    baseline.lighting = true;
    baseline.blend = true;
    baseline.reset_gl_state();

    data_mode = DATA_LOOSE;
    Objects3D model;
    if (!model.load(request.model_path))
        FATAL("%s is not a COLLADA file: its name must end in .dae", request.model_path);
    const int camera_count = (int)model.cameras.size();
    if (request.camera >= camera_count) {
        if (camera_count == 0)
            FATAL("No camera %i in %s: the file has no cameras", request.camera, request.model_path);
        FATAL("No camera %i in %s: its cameras are 0 to %i", request.camera, request.model_path,
              camera_count - 1);
    }

    // The registry reads its sources below the demo folder; the picture's
    // path stays relative to the folder the tool was started in.
    const std::string start_dir = current_dir();
    change_dir(demo_dir);
    std::unique_ptr<ShaderRegistry> shaders(new ShaderRegistry());
    change_dir(start_dir);

    hand_model_programs(model, *shaders);
    loop_model_animation(model);
    append_overview_cameras(model, model.get_center(nullptr), model.get_size(nullptr));
    if (model.lights.empty()) {
        add_default_light(model, inspection_light_position(model));
        // The shadow range and attenuation the load gives a file's lights.
        model.fit_lights_to_scene();
    }
    model.set_viewport(width, height, aspect);
    for (std::unique_ptr<Light>& light : model.lights) {
        light->casts_shadows = request.shadows;
        light->shadow_map_size = std::min(width, MAX_SHADOW_MAP_SIZE);
        if (request.shadows) light->create_shadow_map();
    }
    // Without file cameras, camera 0 is the first overview camera.
    const int camera = request.camera >= 0 ? request.camera : 0;
    model.cur_cam = camera;

    model.animate(request.time_seconds);
    glViewport(0, 0, width, height);
    glClearColor(0.05f, 0.05f, 0.05f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    model.draw(request.shadows);

    std::vector<unsigned char> rgb;
    read_window_rgb(width, height, &rgb);
    if (!png_write_file(request.picture_path, width, height, 3, rgb.data()))
        FATAL("Failed to write %s", request.picture_path);
    printf("%s at %g s through %s camera %i, %s: %s (%ix%i)\n", request.model_path,
           request.time_seconds, camera < camera_count ? "the file's" : "the overview", camera,
           request.shadows ? "with shadows" : "without shadows", request.picture_path, width,
           height);
}

}  // namespace

int tool_render(int argc, char** argv) {
    RenderRequest request;
    if (!parse_request(argc, argv, &request)) {
        fputs(USAGE, stderr);
        return 2;
    }
    const std::string demo_dir = find_demo_dir(request.demo_dir);
    open_window(request.width, request.height);
    render_picture(request, demo_dir);
    check_leaks_before_shutdown();
    SDL_Quit();
    return 0;
}
