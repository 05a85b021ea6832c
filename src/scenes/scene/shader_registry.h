// The one collection of shader programs, built once by the Demo and shared by
// every scene. Scenes reach a program as a member (shaders->nolight_tex);
// there is no look-up by name at run time.
//
// The constructor builds slots 0 to 31 in slot order from the files under
// "data/common/shaders/" (slot 7 stays empty, slot 31 is the empty program);
// a program that fails to build ends the process (see ShaderProgram).
// Ownership: the registry owns its ShaderProgram objects and deletes them
// with itself; the GL objects behind them live until the process ends.
#pragma once

#include "util/shaderprogram/shaderprogram.h"

enum { SHADER_REGISTRY_SLOTS = 32 };

struct ShaderRegistry {
    // Members in slot order.
    ShaderProgram* billboard = nullptr;                          // 0
    ShaderProgram* blocked = nullptr;                            // 1
    ShaderProgram* blur = nullptr;                               // 2
    ShaderProgram* deferred_pass1 = nullptr;                     // 3
    ShaderProgram* deferred_pass2 = nullptr;                     // 4
    ShaderProgram* dof = nullptr;                                // 5
    ShaderProgram* dof_lod = nullptr;                            // 6
    ShaderProgram* unused_slot_7 = nullptr;                      // 7: never built
    ShaderProgram* glitch = nullptr;                             // 8
    ShaderProgram* radial_blur = nullptr;                        // 9
    ShaderProgram* multi_diffuse = nullptr;                      // 10
    ShaderProgram* multi_diffuse_2sided = nullptr;               // 11
    ShaderProgram* multi_diffuse_bump = nullptr;                 // 12
    ShaderProgram* multi_diffuse_bump_2sided = nullptr;          // 13
    ShaderProgram* multi_material_notex = nullptr;               // 14
    ShaderProgram* multi_material_tex = nullptr;                 // 15
    ShaderProgram* multi_specular_bump = nullptr;                // 16
    ShaderProgram* multi_specular_bump_extratex = nullptr;       // 17
    ShaderProgram* nolight_tex = nullptr;                        // 18
    ShaderProgram* shadow_depthwrite = nullptr;                  // 19
    ShaderProgram* shadow_ambient = nullptr;                     // 20
    ShaderProgram* shadow_ambient_tex = nullptr;                 // 21
    ShaderProgram* shadow_cube_single_material_notex = nullptr;  // 22
    ShaderProgram* shadow_cube_single_material_tex = nullptr;    // 23
    ShaderProgram* shadow_single_material_notex = nullptr;       // 24
    ShaderProgram* single_diffuse = nullptr;                     // 25
    ShaderProgram* single_diffuse_bump = nullptr;                // 26
    ShaderProgram* single_diffuse_notex = nullptr;               // 27
    ShaderProgram* single_material_notex = nullptr;              // 28
    ShaderProgram* single_specular_bump = nullptr;               // 29
    ShaderProgram* twister = nullptr;                            // 30
    ShaderProgram* empty_program = nullptr;                      // 31: no files, no GL program

    // Builds every slot in order; needs a current OpenGL context.
    ShaderRegistry();
    ~ShaderRegistry();
    ShaderRegistry(const ShaderRegistry&) = delete;
    ShaderRegistry& operator=(const ShaderRegistry&) = delete;

    // The program of slot `index` (0..31), null for slot 7 or an index out
    // of range (inspection and tests).
    ShaderProgram* slot(int index) const;
};
