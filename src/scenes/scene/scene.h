// Base class of the timeline's scenes.
//
// The Demo hands every scene its beat interval and the shared resources (not
// owned by the scene), then calls init once while loading, and in every frame
// in which the scene is active reset_gl_state, resize and render. The
// switches below are the OpenGL state the scene starts each frame from;
// subclasses change them in their init.
#pragma once

#include <GL/glew.h>

struct Music;
struct ShaderRegistry;
struct Fbo;
class AsciiEngine;

class Scene {
public:
    Scene() = default;
    virtual ~Scene() = default;

    // Slot 0: loads the scene's assets; the base version is a placeholder
    // that must be overridden and ends the program.
    virtual void init();
    // Slot 1: draws one frame; placeholder in the base class.
    virtual void render();
    // Slot 2: called before destruction; nothing to do in the base class.
    virtual void release();
    // Slot 3: letterboxed viewport and the default projection for a window of
    // width x height pixels. Overrides call this first.
    virtual void resize(int width, int height);
    // Waits for set-up work that init left running beside the main thread,
    // so that it overlaps the set-up of the scenes after this one; the Demo
    // calls it once every scene is set up. Nothing in the base class.
    virtual void finish_loading();

    // Applies the switches and a fixed baseline of OpenGL state.
    void reset_gl_state();

    float start_beat = -10.0f;   // first beat of the interval
    float end_beat = 5000.0f;    // end of the interval, exclusive
    Music* music = nullptr;
    ShaderRegistry* shaders = nullptr;
    Fbo* render_target = nullptr;    // shared 512 x 512 (then window-sized) target
    AsciiEngine* ascii_engine = nullptr;
    float aspect_ratio = 16.0f / 9.0f;
    int viewport_width = 0;      // window size from the last resize
    int viewport_height = 0;
    int picture_width = 0;       // letterboxed picture size
    int picture_height = 0;
    float z_near = 0.0f;         // default projection planes
    float z_far = 2000.0f;

    // OpenGL switches, one byte each, in the order reset_gl_state applies them.
    bool alpha_test = false;
    bool blend = false;
    bool color_material = true;
    bool cull_face = false;
    bool depth_test = true;
    bool light0 = true;
    bool light1 = false;
    bool light2 = false;
    bool light3 = false;
    bool light4 = false;
    bool light5 = false;
    bool light6 = false;
    bool light7 = false;
    bool lighting = false;
    bool multisample = true;
    bool normalize = true;
    bool texture_1d = false;
    bool texture_2d = false;
    bool texture_cube_map = false;

    float clear_depth = 1.0f;
    GLenum color_material_face = GL_FRONT_AND_BACK;
    GLenum color_material_mode = GL_AMBIENT_AND_DIFFUSE;
    GLenum depth_func = GL_LESS;
    GLenum shade_model = GL_SMOOTH;
};
