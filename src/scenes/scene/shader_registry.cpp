// The shader registry's slot table and construction.
#include "scenes/scene/shader_registry.h"

namespace {

// Builds, deletes and looks up the shader programs by walking one table, in which a row's position
// is its slot number. Each row ties a registry member to its source files, so the constructor, the
// destructor and slot() agree on what a slot is. Rows must keep their order: moving one changes
// the result of slot() and can part the empty program from EMPTY_PROGRAM_SLOT. A new program needs
// a member, a row and a larger SHADER_REGISTRY_SLOTS.
struct SlotFiles {
    // A pointer to member names a field and not an object, so the one constant table serves any
    // registry instance; it is applied with this->*.
    ShaderProgram* ShaderRegistry::*member;
    const char* vertex_file;    // null: not built from files
    const char* fragment_file;
};

// Slot order; slot 7 has no member.
const SlotFiles SLOT_FILES[SHADER_REGISTRY_SLOTS] = {
    {&ShaderRegistry::billboard, "billboard.vert", "billboard.frag"},
    {&ShaderRegistry::blocked, "simple.vert", "blocked.frag"},
    {&ShaderRegistry::blur, "simple.vert", "blur.frag"},
    {&ShaderRegistry::deferred_pass1, "deferred_pass1.vert", "deferred_pass1.frag"},
    {&ShaderRegistry::deferred_pass2, "deferred_pass2.vert", "deferred_pass2.frag"},
    {&ShaderRegistry::dof, "simple.vert", "dof.frag"},
    {&ShaderRegistry::dof_lod, "simple.vert", "dof_lod.frag"},
    {&ShaderRegistry::unused_slot_7, nullptr, nullptr},
    {&ShaderRegistry::glitch, "simple.vert", "glitch.frag"},
    {&ShaderRegistry::radial_blur, "simple.vert", "radial_blur.frag"},
    {&ShaderRegistry::multi_diffuse, "multi_diffuse.vert", "multi_diffuse.frag"},
    {&ShaderRegistry::multi_diffuse_2sided, "multi_diffuse.vert", "multi_diffuse_2sided.frag"},
    {&ShaderRegistry::multi_diffuse_bump, "multi_diffuse_bump.vert", "multi_diffuse_bump.frag"},
    {&ShaderRegistry::multi_diffuse_bump_2sided, "multi_diffuse_bump.vert",
     "multi_diffuse_bump_2sided.frag"},
    {&ShaderRegistry::multi_material_notex, "multi_material_notex.vert", "multi_material_notex.frag"},
    {&ShaderRegistry::multi_material_tex, "multi_material_tex.vert", "multi_material_tex.frag"},
    {&ShaderRegistry::multi_specular_bump, "multi_specular_bump.vert", "multi_specular_bump.frag"},
    {&ShaderRegistry::multi_specular_bump_extratex, "multi_specular_bump_extratex.vert",
     "multi_specular_bump_extratex.frag"},
    {&ShaderRegistry::nolight_tex, "simple.vert", "nolight_tex.frag"},
    {&ShaderRegistry::shadow_depthwrite, "shadow_depthwrite.vert", "shadow_depthwrite.frag"},
    {&ShaderRegistry::shadow_ambient, "shadow_ambient.vert", "shadow_ambient.frag"},
    {&ShaderRegistry::shadow_ambient_tex, "shadow_ambient_tex.vert", "shadow_ambient_tex.frag"},
    {&ShaderRegistry::shadow_cube_single_material_notex, "shadow_cube_single_material_notex.vert",
     "shadow_cube_single_material_notex.frag"},
    {&ShaderRegistry::shadow_cube_single_material_tex, "shadow_cube_single_material_tex.vert",
     "shadow_cube_single_material_tex.frag"},
    {&ShaderRegistry::shadow_single_material_notex, "shadow_single_material_notex.vert",
     "shadow_single_material_notex.frag"},
    {&ShaderRegistry::single_diffuse, "single_diffuse.vert", "single_diffuse.frag"},
    {&ShaderRegistry::single_diffuse_bump, "single_diffuse_bump.vert", "single_diffuse_bump.frag"},
    {&ShaderRegistry::single_diffuse_notex, "single_diffuse_notex.vert", "single_diffuse_notex.frag"},
    {&ShaderRegistry::single_material_notex, "single_material_notex.vert",
     "single_material_notex.frag"},
    {&ShaderRegistry::single_specular_bump, "single_specular_bump.vert", "single_specular_bump.frag"},
    {&ShaderRegistry::twister, "twister.vert", "multi_specular_bump.frag"},
    {&ShaderRegistry::empty_program, nullptr, nullptr},
};

// The one slot without files that still holds a program object.
const int EMPTY_PROGRAM_SLOT = 31;

}  // namespace

// Slots with files are compiled from them, slot 31 gets a program made without files, and slot 7
// matches neither case and keeps its null from the header.
ShaderRegistry::ShaderRegistry() {
    for (int i = 0; i < SHADER_REGISTRY_SLOTS; ++i) {
        const SlotFiles& files = SLOT_FILES[i];
        // Only the vertex file is tested, so a row must name both files or neither.
        if (files.vertex_file)
            this->*files.member = new ShaderProgram(files.vertex_file, files.fragment_file);
        else if (i == EMPTY_PROGRAM_SLOT)
            this->*files.member = new ShaderProgram();
    }
}

ShaderRegistry::~ShaderRegistry() {
    // Deleting the null of slot 7 does nothing, so it needs no special case. A member without a
    // row would not be deleted here.
    for (const SlotFiles& files : SLOT_FILES) delete (this->*files.member);
}

ShaderProgram* ShaderRegistry::slot(int index) const {
    // The index is signed, so both ends are checked before it reaches the table: -1 and 32 both
    // give null.
    if (index < 0 || index >= SHADER_REGISTRY_SLOTS) return nullptr;
    // The program still belongs to the registry; the caller must not delete it or keep it beyond
    // the registry's life.
    return this->*SLOT_FILES[index].member;
}
