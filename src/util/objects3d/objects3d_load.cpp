// Objects3D::load: the whole road of a scene file into a drawable scene, in
// each data mode, and the textures its materials name.
#include <GL/glew.h>
#include <strings.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "util/data/datafile.h"
#include "util/objects3d/dae_loader.h"
#include "util/objects3d/internal_format.h"
#include "util/objects3d/objects3d.h"
#include "util/texture/texture.h"
#include "util/util/fatal.h"

namespace {

// The textures made for scene materials. Materials only point at them; they
// stay alive until the process ends, as the scenes do. Loose files give one
// texture per image path, shared by every model that names the image, so a
// model loaded again (a reload) makes none; a changed image is reloaded into
// the same Texture (texture_reload.h). The other modes read every image
// named, so that write mode collects each one.
struct SceneTextureStore {
    std::map<std::string, std::unique_ptr<Texture>> shared;  // loose mode, by path
    std::vector<std::unique_ptr<Texture>> textures;          // read and write mode
};

SceneTextureStore& scene_textures() {
    static SceneTextureStore store;
    return store;
}

// A texture of `path`, loaded (through the data access layer, so write mode
// collects the image too) with mipmaps, linear filtering and repeat wrapping;
// in loose mode the one made before for the path, if any.
Texture* load_scene_texture(const std::string& path) {
    SceneTextureStore& store = scene_textures();
    if (data_mode == DATA_LOOSE) {
        auto known = store.shared.find(path);
        if (known != store.shared.end()) return known->second.get();
    }
    std::unique_ptr<Texture> texture(new Texture());
    if (!texture->load(path.c_str(), true, GL_LINEAR, true, GL_LINEAR))
        FATAL("Failed to load texture %s\n", path.c_str());
    Texture* made = texture.get();
    if (data_mode == DATA_LOOSE) store.shared[path] = std::move(texture);
    else store.textures.push_back(std::move(texture));
    return made;
}

}  // namespace

void Objects3D::release_gl() {
    for (const std::unique_ptr<GeomObject>& object : geom_objects) {
        if (object->vertex_buffer != 0) glDeleteBuffersARB(1, &object->vertex_buffer);
        if (object->index_buffer != 0) glDeleteBuffersARB(1, &object->index_buffer);
        object->vertex_buffer = object->index_buffer = 0;
        object->buffer_allocated = false;
        object->vertex_data_dirty = object->index_data_dirty = true;
    }
    for (const std::unique_ptr<Light>& light : lights) light->release_shadow_map();
}

bool Objects3D::load(const char* path) {
    FATAL_IF_NULL(path);
    file_name = path;
    const size_t length = strlen(path);
    if (length < 4 || strcasecmp(path + length - 4, ".dae") != 0) return false;

    if (data_mode == DATA_READ) {
        read_internal(*this, path);
        for (const std::unique_ptr<Material>& material : materials)
            if (!material->diff_tex_fname.empty())
                material->texture = load_scene_texture(material->diff_tex_fname);
    } else {
        ColladaScene scene;
        load_collada(path, std::unique_ptr<Node>(new Node()), scene);
        // Every texture an effect names is loaded (so a missing one is fatal
        // in every slot); only a diffuse one goes to the effect's materials.
        for (const ColladaTexture& named : scene.textures) {
            // Modelling packages keep the case of a texture's name, which
            // the loader lower-cased.
            data_match_file_case(named.path.c_str());
            Texture* texture = load_scene_texture(named.path);
            if (!named.diffuse) continue;
            for (const std::unique_ptr<Material>& material : scene.materials)
                if (material->fx == named.effect_id) material->texture = texture;
        }
        adopt_collada_scene(scene, *this);
        // Stored before the first animate, exactly as the loader made it.
        if (data_mode == DATA_WRITE) write_internal(*this, path);
    }

    animate(0);
    // One draw without shadows creates the GPU buffers of every object drawn.
    draw(false);
    if (!lights.empty()) fit_lights_to_scene();
    if (!cameras.empty()) cur_cam = 0;
    return true;
}
