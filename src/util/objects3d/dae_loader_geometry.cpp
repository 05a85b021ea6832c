// COLLADA geometries: one Mesh per geometry (positions, normals and texture
// coordinates from its sources) and one GeomObject per triangles or polygons
// element. The inputs of the first primitive element fix the index layout of
// all of them. Polygons are cut into fans. Every corner index is checked
// against its source's data here, so the records never point past it.
#include <tinyxml.h>

#include <algorithm>

#include "util/objects3d/dae_loader_internal.h"
#include "util/objects3d/dae_text.h"
#include "util/objects3d/scene_checks.h"
#include "util/util/fatal.h"

namespace {

// One index list of a primitive and what it indexes, for the checks.
struct IndexList {
    // Pointers to members pair a list of the object with the mesh offset that feeds it, so
    // build_object can treat positions, normals and texture coordinates in one loop.
    std::vector<int> GeomObject::*list;
    int Mesh::*offset;
    const char* polygon_assert;  // the message of a polygon with fewer than 3 corners
};

const IndexList index_lists[3] = {
    {&GeomObject::ivertices, &Mesh::offvertex,
     "Failed assert parse_indices_from_polygons_string( &geom_object->ivertices, ind_el->GetText(), "
     "geom_object->mesh_ptr->offvertex, geom_object->mesh_ptr->stride )"},
    {&GeomObject::inormals, &Mesh::offnormal,
     "Failed assert parse_indices_from_polygons_string( &geom_object->inormals, ind_el->GetText(), "
     "geom_object->mesh_ptr->offnormal, geom_object->mesh_ptr->stride )"},
    {&GeomObject::itexcoords, &Mesh::offtexcoord,
     "Failed assert parse_indices_from_polygons_string( &geom_object->itexcoords, ind_el->GetText(), "
     "geom_object->mesh_ptr->offtexcoord, geom_object->mesh_ptr->stride )"},
};

// The index layout: which input sits at which offset of a corner tuple.
void read_inputs(const DaeLoader& loader, const TiXmlElement* primitive, Mesh& mesh) {
    // Becomes the number of indices per corner, the highest offset plus one. Inputs at offsets 0,
    // 1 and 2 give 3.
    int stride = 1;
    DAE_FOR_EACH_NAMED(input, primitive, "input") {
        const std::string semantic = dae_attribute(input, "semantic");
        const int offset = atoi(dae_attribute(input, "offset"));
        // A negative offset would select no index of any tuple.
        if (offset < 0)
            FATAL("Input %s of geometry %s in %s has the negative offset %i", semantic.c_str(),
                  mesh.id.c_str(), loader.path, offset);
        const std::string source = dae_reference(dae_attribute(input, "source"));
        // Each known input leaves its source id for read_geometry and its offset for build_object.
        // COLOR is accepted but not stored.
        if (semantic == "VERTEX") {
            mesh.vertex_input_source = source;
            mesh.offvertex = offset;
        } else if (semantic == "NORMAL") {
            mesh.normal_source = source;
            mesh.offnormal = offset;
        } else if (semantic == "TEXCOORD") {
            mesh.texcoord_source = source;
            mesh.offtexcoord = offset;
        } else if (semantic != "COLOR") {
            FATAL("Unimplemented input type %s\n", semantic.c_str());
        }
        // Counts for COLOR as well: its index still takes a place in each corner, and leaving it
        // out would shift the indices of the later corners.
        stride = std::max(stride, offset + 1);
    }
    mesh.stride = stride;
}

// The float data of one matched source, with its accessor stride.
void read_source(const DaeLoader& loader, const TiXmlElement* source, Mesh& mesh,
                 std::vector<float>& data, int& data_stride) {
    const TiXmlElement* common = source->FirstChildElement("technique_common");
    const TiXmlElement* accessor = common ? common->FirstChildElement("accessor") : nullptr;
    if (!accessor) FATAL("Failed to retrieve accessor src_el!");
    // COLLADA's default stride is 1.
    data_stride = 1;
    // If the attribute holds no number, sscanf writes nothing and the default of 1 stays.
    if (accessor->Attribute("stride")) sscanf(accessor->Attribute("stride"), "%i", &data_stride);
    const TiXmlElement* array = source->FirstChildElement("float_array");
    if (!array)
        FATAL("Source %s of geometry %s in %s has no float_array", dae_attribute(source, "id"),
              mesh.id.c_str(), loader.path);
    dae_read_floats_atof(dae_text(array), data);
    // The stride is tested first, so the remainder is never taken with zero. Nine values with
    // stride 3 pass as three entries; ten are refused.
    if (data_stride < 1 || data.size() % (size_t)data_stride != 0)
        FATAL("Accessor stride %i of source %s in geometry %s of %s does not fit its %zu values",
              data_stride, dae_attribute(source, "id"), mesh.id.c_str(), loader.path, data.size());
}

// Appends to `out` the integers of `text` whose number modulo `stride` is
// `offset`.
void select_indices(const char* text, int offset, int stride, std::vector<int>& out) {
    // With stride 3 and offset 1 the text "0 5 2 1 6 3" gives 5 and 6, the numbers at places 1 and
    // 4. The offset must not be negative and the stride must be at least 1, which read_inputs
    // ensures.
    std::vector<int> all;
    dae_read_ints(text, all);
    for (size_t k = (size_t)offset; k < all.size(); k += (size_t)stride) out.push_back(all[k]);
}

// Turns one triangles or polygons element into a GeomObject whose lists hold three entries per
// triangle. The mesh must already have its layout and its data, the first for picking indices, the
// second for the check at the end.
std::unique_ptr<GeomObject> build_object(const DaeLoader& loader, const TiXmlElement* primitive,
                                         bool polygons, Mesh& mesh, int mesh_index) {
    std::unique_ptr<GeomObject> object(new GeomObject());
    object->mesh_id = mesh_index;
    // A plain pointer to the mesh, which the scene owns; it stays valid while the mesh list grows
    // because that list holds pointers to the meshes.
    object->mesh_ptr = &mesh;
    object->id = mesh.id;
    if (primitive->Attribute("material")) object->material = dae_lower(primitive->Attribute("material"));

    const TiXmlElement* ind_el = primitive->FirstChildElement("p");
    // At least one p element is required; further ones append to the same lists.
    FATAL_IF_NULL(ind_el);
    for (; ind_el; ind_el = ind_el->NextSiblingElement("p")) {
        for (const IndexList& l : index_lists) {
            const int offset = mesh.*l.offset;
            // -1 means the layout has no such input, so its list gets nothing from this element.
            // No input can set this value itself, since read_inputs refuses negative offsets.
            if (offset == -1) continue;
            std::vector<int>& list = (*object).*l.list;
            if (!polygons) {
                // A triangles element already lists three corners per triangle, so its indices are
                // taken over unchanged.
                select_indices(dae_text(ind_el), offset, mesh.stride, list);
                continue;
            }
            // Each p of a polygons element is one polygon, so its corners are collected separately
            // before being cut up.
            std::vector<int> corners;
            select_indices(dae_text(ind_el), offset, mesh.stride, corners);
            if (corners.size() < 3) FATAL("%s", l.polygon_assert);
            // Corners 7 8 9 10 become the triangles 7 8 9 and 7 9 10, so n corners give n - 2
            // triangles. Each index list is cut by the same pattern, which keeps equal positions
            // in the lists on the same corner.
            for (size_t i = 1; i + 1 < corners.size(); i++) {
                list.push_back(corners[0]);
                list.push_back(corners[i]);
                list.push_back(corners[i + 1]);
            }
        }
    }

    const std::string where = std::string(polygons ? "polygons" : "triangles") + " of geometry " +
                              mesh.id + " in " + loader.path;
    // Runs once all p elements are in, so it sees the complete lists.
    check_object_indices(*object, where.c_str());
    return object;
}

// Adds the mesh first, then settles which sources it uses, loads them, and finally builds the
// objects that index them.
void read_geometry(DaeLoader& loader, const TiXmlElement* geometry) {
    ColladaScene& scene = *loader.scene;
    // Taken before the mesh is added, so it is the position the new mesh will have.
    const int mesh_index = (int)scene.meshes.size();
    scene.meshes.emplace_back(new Mesh());
    Mesh& mesh = *scene.meshes.back();
    mesh.id = dae_lower(dae_attribute(geometry, "id"));
    // The first child element is used as the mesh without looking at its name.
    const TiXmlElement* mesh_el = geometry->FirstChildElement();
    if (!mesh_el) FATAL("Geometry %s in %s has no mesh", mesh.id.c_str(), loader.path);

    if (const TiXmlElement* vertices = mesh_el->FirstChildElement("vertices")) {
        const TiXmlElement* vert_el = vertices->FirstChildElement();
        if (!vert_el || vert_el->ValueStr() != "input")
            FATAL("Unexpected vert_el in vertices: %s\n", vert_el ? vert_el->Value() : "");
        const std::string semantic = dae_attribute(vert_el, "semantic");
        if (semantic != "POSITION")
            FATAL("Uhm, got input semantic other than POSITION from a vertices vert_el: %s. Bah.",
                  semantic.c_str());
        // COLLADA reaches positions in two steps: the VERTEX input of a primitive names the
        // vertices element, and that element's POSITION input names the source with the numbers.
        mesh.position_source = dae_reference(dae_attribute(vert_el, "source"));
    }

    const TiXmlElement* first_triangles = mesh_el->FirstChildElement("triangles");
    const TiXmlElement* first_polygons = mesh_el->FirstChildElement("polygons");
    if (!first_triangles && !first_polygons)
        FATAL("Found neither triangles nor polygons in mesh %s!", mesh.id.c_str());
    // Triangles win over polygons here, whichever comes first in the document. The call must come
    // before the loop over the sources, which matches the ids it stores.
    read_inputs(loader, first_triangles ? first_triangles : first_polygons, mesh);

    DAE_FOR_EACH_NAMED(source, mesh_el, "source") {
        const std::string id = dae_lower(dae_attribute(source, "id"));
        // An empty id names no source, so it is kept out of the comparisons below.
        if (id.empty()) continue;
        // Either id may select the positions, the one behind the vertices element or one the
        // VERTEX input names directly. A source that matches nothing is ignored.
        if (id == mesh.vertex_input_source || id == mesh.position_source)
            read_source(loader, source, mesh, mesh.vertices, mesh.vertices_stride);
        else if (id == mesh.normal_source)
            read_source(loader, source, mesh, mesh.normals, mesh.normals_stride);
        else if (id == mesh.texcoord_source)
            read_source(loader, source, mesh, mesh.texcoords, mesh.texcoords_stride);
    }

    // Only now, with the data loaded, can the indices be checked against it. The objects of
    // triangles elements come before those of polygons elements, regardless of their order in the
    // document.
    DAE_FOR_EACH_NAMED(primitive, mesh_el, "triangles")
        scene.geom_objects.push_back(build_object(loader, primitive, false, mesh, mesh_index));
    DAE_FOR_EACH_NAMED(primitive, mesh_el, "polygons")
        scene.geom_objects.push_back(build_object(loader, primitive, true, mesh, mesh_index));
}

}  // namespace

// Reads each child of the library as a geometry, in document order; a null library adds nothing.
void dae_read_geometries(DaeLoader& loader, const TiXmlElement* library) {
    DAE_FOR_EACH_CHILD(el, library) read_geometry(loader, el);
}
