// COLLADA skin controllers: the skinned geometry, the bind shape matrix, the
// joint names (resolved to nodes after the visual scene is read), the
// inverse bind matrices and the per-vertex (joint, weight) pairs. The pairs
// are checked against the joint and weight lists here (scene_checks.h).
#include <tinyxml.h>

#include "util/objects3d/dae_loader_internal.h"
#include "util/objects3d/dae_text.h"
#include "util/objects3d/scene_checks.h"
#include "util/util/fatal.h"

namespace {

// Called for "joints" and for "vertex_weights", both filling the same controller. It records only
// source ids and offsets; the data is fetched later by read_skin_source. Semantics are compared
// with their case, and an unknown one is fatal.
void read_skin_inputs(const TiXmlElement* parent, Controller& controller) {
    DAE_FOR_EACH_NAMED(input, parent, "input") {
        const std::string semantic = dae_attribute(input, "semantic");
        const std::string source = dae_reference(dae_attribute(input, "source"));
        if (semantic == "JOINT") {
            // The offset-less JOINT input of "joints" only names the joint
            // list again; the one of "vertex_weights" counts.
            if (!input->Attribute("offset")) continue;
            controller.joint_source = source;
            // The offset is the place of the joint index within one influence's group of numbers
            // in v, as weight_offset is for the weight index.
            controller.joint_offset = atoi(input->Attribute("offset"));
        } else if (semantic == "WEIGHT") {
            controller.weight_source = source;
            controller.weight_offset = atoi(dae_attribute(input, "offset"));
        } else if (semantic == "INV_BIND_MATRIX") {
            controller.inv_bind_source = source;
        } else {
            FATAL("Unimplemented input type %s\n", semantic.c_str());
        }
    }
}

// Compares the source's id with the ids that read_skin_inputs stored, so both calls of that must
// come first. A source that matches none of them is passed over, but it still needs an accessor.
void read_skin_source(const TiXmlElement* src_el, Controller* controller) {
    const std::string id = dae_lower(dae_attribute(src_el, "id"));
    const TiXmlElement* common = src_el->FirstChildElement("technique_common");
    if (!common || !common->FirstChildElement("accessor"))
        FATAL("Accessor not found in source element %s!", id.c_str());
    // A source with an empty id cannot be referred to, so it must not reach the comparisons below.
    if (id.empty()) return;
    if (id == controller->joint_source) {
        FATAL_IF_NULL(src_el->FirstChildElement( "Name_array" ));
        dae_read_names(dae_text(src_el->FirstChildElement("Name_array")), controller->joint_strings);
        // One placeholder per joint name keeps the two lists parallel: entry k of joints belongs
        // to name k once the names are resolved.
        controller->joints.assign(controller->joint_strings.size(), 0);
        FATAL_ASSERT(controller->joints.size() == controller->joint_strings.size());
    } else if (id == controller->weight_source) {
        FATAL_IF_NULL(src_el->FirstChildElement( "float_array" ));
        dae_read_floats_atof(dae_text(src_el->FirstChildElement("float_array")), controller->weights);
    } else if (id == controller->inv_bind_source) {
        FATAL_IF_NULL(src_el->FirstChildElement( "float_array" ));
        dae_read_matrices(dae_text(src_el->FirstChildElement("float_array")),
                          controller->inv_bind_matrices);
    }
}

// Reads one skin in the order its parts need: input ids, influence counts and pairs, the sources
// those ids select, and last the check across all of them.
void read_controller(DaeLoader& loader, const TiXmlElement* el) {
    std::unique_ptr<Controller> controller(new Controller());
    controller->id = dae_lower(dae_attribute(el, "id"));
    const TiXmlElement* el_skin = el->FirstChildElement("skin");
    // Morph controllers and others have no skin; only skins are supported.
    if (!el_skin)
        FATAL("Controller %s in %s is not a skin; only skin controllers are supported\n",
              controller->id.c_str(), loader.path);
    controller->skin_source = dae_reference(dae_attribute(el_skin, "source"));
    // The bind shape matrix is optional; without the element the controller keeps its initial
    // matrix.
    if (const TiXmlElement* bind = el_skin->FirstChildElement("bind_shape_matrix"))
        dae_read_matrix(dae_text(bind), controller->bind_shape_matrix);

    FATAL_IF_NULL(el_skin->FirstChildElement( "joints" ));
    FATAL_IF_NULL(el_skin->FirstChildElement( "vertex_weights" ));
    const TiXmlElement* weights_el = el_skin->FirstChildElement("vertex_weights");
    // Both calls must precede the loop over the sources, which finds its data through the ids set
    // here.
    read_skin_inputs(el_skin->FirstChildElement("joints"), *controller);
    read_skin_inputs(weights_el, *controller);

    FATAL_IF_NULL(el_skin->FirstChildElement( "vertex_weights" )->FirstChildElement( "vcount" ));
    // One count per vertex, telling how many influences it takes from v. With counts "2 1" and
    // offsets 0 and 1, v holds three pairs, six numbers: the first two pairs belong to vertex 0,
    // the third to vertex 1.
    dae_read_ints(dae_text(weights_el->FirstChildElement("vcount")), controller->vcounts);
    FATAL_IF_NULL(el_skin->FirstChildElement( "vertex_weights" )->FirstChildElement( "v" ));
    dae_read_ints(dae_text(weights_el->FirstChildElement("v")), controller->v);

    FATAL_IF_NULL(el_skin->FirstChildElement( "source" ));
    DAE_FOR_EACH_NAMED(src_el, el_skin, "source") read_skin_source(src_el, controller.get());

    const std::string where = "controller " + controller->id + " in " + loader.path;
    // Has to wait until the sources are read, because the indices in v are compared with the joint
    // and weight lists. The controller joins the scene only afterwards.
    check_influences(*controller, where.c_str());
    loader.scene->controllers.push_back(std::move(controller));
}

}  // namespace

// Treats each child of the library as a controller; a null library adds none.
void dae_read_controllers(DaeLoader& loader, const TiXmlElement* library) {
    DAE_FOR_EACH_CHILD(el, library) read_controller(loader, el);
}
