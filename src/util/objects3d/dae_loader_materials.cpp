// COLLADA images, materials and effects. An effect's colour slots hold a
// colour or a texture; a texture is named directly by an image id or
// through the profile's newparam chain (sampler, then surface, then image).
// Textures are only recorded here (ColladaScene::textures); they are
// created by the caller once OpenGL is available.
#include <tinyxml.h>

#include <cstring>

#include "util/objects3d/dae_loader_internal.h"
#include "util/objects3d/dae_text.h"
#include "util/util/fatal.h"

namespace {

// The newparam child of the profile whose sid, in lower case, is `sid`.
const TiXmlElement* find_newparam(const TiXmlElement* profile, const std::string& sid) {
    DAE_FOR_EACH_NAMED(param, profile, "newparam") {
        if (dae_lower(dae_attribute(param, "sid")) == sid) return param;
    }
    return nullptr;
}

// The image a texture name stands for: an image id, else a sampler newparam
// whose source names a surface newparam whose init_from is the image id.
const DaeImage& resolve_texture(const DaeLoader& loader, const TiXmlElement* profile,
                                const std::string& texture_name) {
    for (const DaeImage& image : loader.images)
        if (image.id == texture_name) return image;

    const TiXmlElement* sampler_param = find_newparam(profile, texture_name);
    if (!sampler_param) FATAL("Couldn't find match for texture sampler %s\n", texture_name.c_str());
    const TiXmlElement* sampler = sampler_param->FirstChildElement();
    const std::string surface_name =
        dae_lower(dae_text(sampler ? sampler->FirstChildElement("source") : nullptr));

    const TiXmlElement* surface_param = find_newparam(profile, surface_name);
    if (!surface_param) FATAL("Couldn't find match for texture surface %s\n", surface_name.c_str());
    const TiXmlElement* surface = surface_param->FirstChildElement();
    const std::string image_id =
        dae_lower(dae_text(surface ? surface->FirstChildElement("init_from") : nullptr));

    for (const DaeImage& image : loader.images)
        if (image.id == image_id) return image;
    FATAL("Couldn't find match for texture name %s\n", texture_name.c_str());
}

// One colour slot of a shading element: a colour, or a texture whose path is
// returned (the colour then becomes (-1, -1, -1, -1)). Empty path = colour.
std::string read_color_or_texture(DaeLoader& loader, const TiXmlElement* profile,
                                  const TiXmlElement* shading, const char* slot, Vector4& color) {
    const TiXmlElement* slot_el = shading->FirstChildElement(slot);
    if (!slot_el) {
        color = Vector4{1, 1, 1, 1};
        return std::string();
    }
    const TiXmlElement* child = slot_el->FirstChildElement();
    const std::string kind = dae_lower(child ? child->Value() : "");
    if (kind == "color") {
        dae_read_color(dae_text(child), color);
        return std::string();
    }
    if (kind != "texture")
        FATAL("  Couldn't find either color or texture for this material, child is %s\n",
              child ? child->Value() : "");
    const DaeImage& image = resolve_texture(loader, profile, dae_lower(dae_attribute(child, "texture")));
    // Only the file name counts: textures sit beside the scene file. The
    // name was decoded before it was cut, so no escape can put a folder
    // separator into it.
    const size_t cut = image.file.find_last_of("/\\");
    const std::string path =
        loader.scene->scene_directory + (cut == std::string::npos ? image.file : image.file.substr(cut + 1));
    color = Vector4{-1, -1, -1, -1};
    return path;
}

void read_effect(DaeLoader& loader, const TiXmlElement* effect) {
    const std::string effect_id = dae_lower(dae_attribute(effect, "id"));
    const TiXmlElement* profile = effect->FirstChildElement();
    const TiXmlElement* technique = profile ? profile->FirstChildElement("technique") : nullptr;
    const TiXmlElement* element = technique ? technique->FirstChildElement() : nullptr;
    FATAL_IF_NULL(element);

    Vector4 emission{0, 0, 0, 0}, ambient{0, 0, 0, 0}, diffuse{0, 0, 0, 0}, specular{0, 0, 0, 0};
    Vector4 transparent{1, 1, 1, 1};
    float shininess = 20, transparency = 1;
    bool invert = true, transparency_from_texture = false;

    Vector4* colors[4] = {&emission, &ambient, &diffuse, &specular};
    const char* slots[4] = {"emission", "ambient", "diffuse", "specular"};
    std::string diffuse_texture;
    for (int s = 0; s < 4; s++) {
        const std::string path = read_color_or_texture(loader, profile, element, slots[s], *colors[s]);
        if (path.empty()) continue;
        loader.scene->textures.push_back(ColladaTexture{path, effect_id, s == 2});
        if (s == 2) diffuse_texture = path;
    }
    if (!diffuse_texture.empty()) {
        // A textured surface is lit with twice its ambient colour.
        diffuse = Vector4{2 * ambient.x, 2 * ambient.y, 2 * ambient.z, 2 * ambient.w};
        for (float* c : {&diffuse.x, &diffuse.y, &diffuse.z, &diffuse.w})
            if (*c > 1) *c = 1;
    }

    if (const TiXmlElement* el = element->FirstChildElement("shininess")) {
        dae_read_values(dae_text(el->FirstChildElement()), &shininess, 1);
        while (shininess > 128) shininess /= 2;
    }
    if (const TiXmlElement* el = element->FirstChildElement("transparent")) {
        if (!strcmp(dae_attribute(el, "opaque"), "A_ONE")) invert = false;
        if (const TiXmlElement* color = el->FirstChildElement("color"))
            dae_read_color(dae_text(color), transparent);
        else if (el->FirstChildElement("texture"))
            transparency_from_texture = true;
        else
            FATAL("Found neither texture nor color for transparency parsing material %s!",
                  effect_id.c_str());
    }
    if (const TiXmlElement* el = element->FirstChildElement("transparency")) {
        if (!transparency_from_texture) {
            dae_read_values(dae_text(el->FirstChildElement()), &transparency, 1);
            const float mean = (transparent.x + transparent.y + transparent.z) * 0.33333334f;
            const float alpha = invert ? 1 - mean * transparency : mean * transparency;
            for (Vector4* c : colors) c->w = alpha;
        }
    }

    bool matched = false;
    for (std::unique_ptr<Material>& material : loader.scene->materials) {
        if (material->fx != effect_id) continue;
        matched = true;
        material->emission = emission;
        material->ambient = ambient;
        material->diffuse = diffuse;
        material->specular = specular;
        material->shininess = shininess;
        if (!diffuse_texture.empty()) material->diff_tex_fname = diffuse_texture;
    }
    if (!matched) FATAL("Couldn't find material fx match for %s!\n", effect_id.c_str());
}

}  // namespace

void dae_read_materials(DaeLoader& loader, const TiXmlElement* images,
                        const TiXmlElement* materials, const TiXmlElement* effects) {
    DAE_FOR_EACH_CHILD(el, images) {
        const TiXmlElement* init_from = el->FirstChildElement("init_from");
        if (!init_from)
            FATAL("Image %s in %s has no init_from", dae_attribute(el, "id"), loader.path);
        loader.images.push_back(DaeImage{dae_lower(dae_attribute(el, "id")), dae_lower(dae_decode_uri(dae_text(init_from)).c_str())});
    }

    // The default material, entry 0, for primitives that name none.
    std::unique_ptr<Material> dummy(new Material());
    dummy->emission = Vector4{0.1f, 0.1f, 0.1f, 1};
    dummy->ambient = Vector4{0.1f, 0.1f, 0.1f, 1};
    dummy->diffuse = Vector4{0.6f, 0.6f, 0.6f, 1};
    dummy->specular = Vector4{0.6f, 0.6f, 0.6f, 1};
    loader.scene->materials.push_back(std::move(dummy));

    DAE_FOR_EACH_CHILD(el, materials) {
        std::unique_ptr<Material> material(new Material());
        material->id = dae_lower(dae_attribute(el, "id"));
        material->fx = dae_reference(dae_attribute(el->FirstChildElement("instance_effect"), "url"));
        loader.scene->materials.push_back(std::move(material));
    }

    DAE_FOR_EACH_CHILD(el, effects) read_effect(loader, el);
    loader.images.clear();
}
