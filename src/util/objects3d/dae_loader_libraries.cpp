// COLLADA cameras and lights. Only perspective cameras are accepted; a light
// other than point, directional or ambient (a spot light) keeps the initial
// values of a Light: a black point light.
#include <tinyxml.h>

#include "util/objects3d/dae_loader_internal.h"
#include "util/objects3d/dae_text.h"
#include "util/util/fatal.h"

namespace {

// An optional single value: absent or unreadable leaves `field` as it is.
void read_optional(const TiXmlElement* parent, const char* name, float& field) {
    const TiXmlElement* el = parent->FirstChildElement(name);
    if (el) dae_read_values(dae_text(el), &field, 1);
}

// The "color" child as three floats into (r, g, b, 1), copied into the
// light's ambient, diffuse and specular colours.
void read_light_color(const TiXmlElement* el, Light& light) {
    float rgb[3] = {0, 0, 0};
    dae_read_values(dae_text(el->FirstChildElement("color")), rgb, 3);
    const Vector4 color{rgb[0], rgb[1], rgb[2], 1};
    light.ambient = color;
    light.diffuse = color;
    light.specular = color;
}

}  // namespace

void dae_read_cameras(DaeLoader& loader, const TiXmlElement* library) {
    DAE_FOR_EACH_CHILD(el, library) {
        std::unique_ptr<Camera> camera(new Camera());
        camera->id = dae_lower(dae_attribute(el, "id"));
        const TiXmlElement* optics = el->FirstChildElement("optics");
        const TiXmlElement* common = optics ? optics->FirstChildElement("technique_common") : nullptr;
        const TiXmlElement* perspective = common ? common->FirstChildElement("perspective") : nullptr;
        if (!perspective) FATAL("No camera perspective info found for camera %s\n", camera->id.c_str());
        read_optional(perspective, "yfov", camera->yfov);
        read_optional(perspective, "xfov", camera->xfov);
        read_optional(perspective, "znear", camera->znear);
        read_optional(perspective, "zfar", camera->zfar);
        loader.scene->cameras.push_back(std::move(camera));
    }
}

void dae_read_lights(DaeLoader& loader, const TiXmlElement* library) {
    DAE_FOR_EACH_CHILD(el, library) {
        std::unique_ptr<Light> light(new Light());
        light->set_id(dae_attribute(el, "id"));
        const TiXmlElement* common = el->FirstChildElement("technique_common");
        const TiXmlElement* kind = nullptr;
        if (common && (kind = common->FirstChildElement("point"))) {
            light->type = LIGHT_POINT;
            read_light_color(kind, *light);
            read_optional(kind, "constant_attenuation", light->constant_attenuation);
            read_optional(kind, "linear_attenuation", light->linear_attenuation);
            read_optional(kind, "quadratic_attenuation", light->quadratic_attenuation);
        } else if (common && (kind = common->FirstChildElement("directional"))) {
            light->type = LIGHT_DIRECTIONAL;
            read_light_color(kind, *light);
        } else if (common && (kind = common->FirstChildElement("ambient"))) {
            light->type = LIGHT_AMBIENT;
            read_light_color(kind, *light);
        }
        loader.scene->lights.push_back(std::move(light));
    }
}
