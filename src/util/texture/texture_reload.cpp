// The list of textures made from image files, and their reload in place.
#include "util/texture/texture_reload.h"

#include <algorithm>
#include <utility>

#include "util/texture/texture.h"
#include "util/util/guarded_load.h"
#include "util/util/fatal.h"

namespace {

// Keeps a list of textures with the paths they came from, and swaps new pictures into them while
// they stay at the same address. A reload first gathers the textures of one path, loads a separate
// replacement for each, and then moves the GL names and picture properties across. The
// replacements pass through the same list while loading, so they are taken off it again before
// they go.
struct LoadedTexture {
    Texture* texture;
    std::string path;
};

struct TextureList {
    std::vector<LoadedTexture> loaded;
};

// Never destroyed: textures held by other function-local statics are
// destroyed at exit after it would be, and take themselves off it then.
TextureList& texture_list() {
    static TextureList* list = new TextureList();
    return *list;
}

}  // namespace

void texture_list_add(Texture* texture, const char* path) {
    for (LoadedTexture& entry : texture_list().loaded) {
        // A texture loaded again gets its new path in the existing entry, which keeps it listed at
        // most once.
        if (entry.texture != texture) continue;
        entry.path = path;
        return;
    }
    texture_list().loaded.push_back({texture, path});
}

// Does nothing for a texture that is not listed, so release followed by the destructor is fine.
void texture_list_remove(Texture* texture) {
    std::vector<LoadedTexture>& loaded = texture_list().loaded;
    loaded.erase(std::remove_if(loaded.begin(), loaded.end(),
                                [texture](const LoadedTexture& entry) { return entry.texture == texture; }),
                 loaded.end());
}

std::vector<std::string> loaded_image_paths() {
    std::vector<std::string> paths;
    for (const LoadedTexture& entry : texture_list().loaded)
        if (std::find(paths.begin(), paths.end(), entry.path) == paths.end()) paths.push_back(entry.path);
    return paths;
}

bool reload_image(const std::string& path, std::string* what) {
    // Collected before loading, because each load below appends its own entry with this same path
    // to the list being searched.
    std::vector<Texture*> targets;
    for (const LoadedTexture& entry : texture_list().loaded)
        if (entry.path == path) targets.push_back(entry.texture);
    // Every replacement is made before any texture takes one, so a failure
    // changes none of them.
    std::vector<Texture> fresh(targets.size());
    const bool ok = guarded_load(
        [&] {
            for (size_t i = 0; i < targets.size(); ++i) {
                const Texture& old = *targets[i];
                // Each texture gets its own load, since two textures of one path may differ in
                // filters, mipmaps or wrapping.
                if (!fresh[i].load(path.c_str(), old.mipmap, old.min_filter, old.wrap == GL_REPEAT,
                                   old.mag_filter))
                    FATAL("Failed to load texture %s", path.c_str());
            }
        },
        what);
    for (size_t i = 0; i < targets.size(); ++i) {
        texture_list_remove(&fresh[i]);
        if (!ok) {
            // The destructor does not delete the GL texture, so replacements that did load are
            // released explicitly.
            fresh[i].release();
            continue;
        }
        Texture& target = *targets[i];
        if (target.gl_name != 0) glDeleteTextures(1, &target.gl_name);
        // Wrapping, mipmap and filter settings need no copying, as the replacement was loaded with
        // the target's own.
        target.gl_name = fresh[i].gl_name;
        target.width = fresh[i].width;
        target.height = fresh[i].height;
        target.bits_per_pixel = fresh[i].bits_per_pixel;
        target.pixel_format = fresh[i].pixel_format;
        target.internal_format = fresh[i].internal_format;
        target.anisotropy = fresh[i].anisotropy;
        target.opaque = fresh[i].opaque;
        // The target owns the name now; clearing it here leaves one owner.
        fresh[i].gl_name = 0;
    }
    return ok;
}
