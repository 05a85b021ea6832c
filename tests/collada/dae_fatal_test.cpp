// Documents outside the accepted subset, or broken, end with the exact fatal
// message and status 1; none may crash or read past its data.
#include <gtest/gtest.h>

#include "collada/dae_support.h"
#include "support/death.h"

namespace {

// One row of a case table: `document` is the complete text handed to the loader and `name` only
// labels the row when it fails. The message can't hold the real path, because that is known only
// once the document has been given a file.
struct FatalCase {
    const char* name;
    std::string document;
    std::string message;  // "{path}" stands for the document's path
};

// Fills in the first "{path}" only, so a message may name the file once; a message without the
// placeholder comes back unchanged. The 6 is the placeholder's length and must change with it.
// "Image Img in {path} has no init_from" becomes "Image Img in /tmp/x.dae has no init_from" for a
// document at /tmp/x.dae. `message` is a copy, so the table's row keeps its placeholder.
std::string with_path(std::string message, const std::string& path) {
    const size_t at = message.find("{path}");
    if (at != std::string::npos) message.replace(at, 6, path);
    return message;
}

// Runs the rows in order, giving each its own file and its own empty scene, so that nothing a
// failed load left behind can change the outcome of the next row.
void expect_cases(const std::vector<FatalCase>& cases) {
    for (const FatalCase& c : cases) {
        // All rows share the one assertion below, so without this trace a failure would not tell
        // which row it came from.
        SCOPED_TRACE(c.name);
        TempDae file(c.document);
        ColladaScene scene;
        EXPECT_FATAL(load_collada_file(file.path, scene), with_path(c.message, file.path));
    }
}

// An effect is looked up through the material that instances it, so a row about an effect's
// contents needs this material first. Without it the load ends earlier, with the "Couldn't find
// material fx match" message that the "effect without material" row expects.
const char* material_fx =
    "<library_materials><material id=\"M\"><instance_effect url=\"#FX\"/></material>"
    "</library_materials>";

// Returns library elements, not a whole document, so callers wrap the result in dae_document().
// `profile_children` lands before the technique, where the sampler and surface newparams belong;
// `shading` lands inside phong, where the colour and texture slots are.
std::string effect(const std::string& profile_children, const std::string& shading) {
    return std::string(material_fx) + "<library_effects><effect id=\"FX\"><profile_COMMON>" +
           profile_children + "<technique sid=\"t\"><phong>" + shading +
           "</phong></technique></profile_COMMON></effect></library_effects>";
}

// The array's id is the source's id with "-a" added, which the accessor refers to: "pos" gives
// "pos-a". The stride is text and is not checked against the values, so a row can ask for one that
// doesn't fit, such as 2 for nine values.
std::string geometry_source(const char* id, const char* values, const char* stride) {
    // The explicit std::string makes each following + a string concatenation; a literal and a char
    // pointer cannot be added.
    return std::string("<source id=\"") + id + "\"><float_array id=\"" + id + "-a\">" + values +
           "</float_array><technique_common><accessor source=\"#" + id + "-a\" stride=\"" + stride +
           "\"/></technique_common></source>";
}

}  // namespace

TEST(DaeFatal, MissingOrBrokenFile) {
    ColladaScene scene;
    EXPECT_FATAL(load_collada_file("/nonexistent/scene.dae", scene),
                 "Could not load /nonexistent/scene.dae. Error='Failed to open file'. Exiting.\n");
    // The inner element is still open when COLLADA closes, so the file opens but is not
    // well-formed XML. The expected text stops at the opening quote, which leaves the XML parser's
    // own wording out of the test.
    TempDae broken("<COLLADA><library_visual_scenes></COLLADA>");
    EXPECT_FATAL(load_collada_file(broken.path, scene), "Could not load " + broken.path + ". Error='");
}

TEST(DaeFatal, DocumentAndLibraries) {
    // A texture is resolved from sampler to surface to image. The three rows using this slot each
    // supply one more link than the last, so each stops at the next lookup. In "no image" the
    // source says "Surf" and the sid "surf", yet the surface is found: case doesn't matter there.
    const std::string tex = "<diffuse><texture texture=\"Sampler\"/></diffuse>";
    // The first two rows spell out the whole document because the root and its libraries are what
    // they test. Most messages quote ids in lower case ("Ortho" is reported as ortho), but the
    // image message keeps "Img" as written.
    expect_cases({
        {"root", "<?xml version=\"1.0\"?><DAE><library_visual_scenes/></DAE>", "node is NULL"},
        {"no visual scenes", "<COLLADA><library_cameras/></COLLADA>",
         "node_visual_scenes is NULL"},
        {"orthographic camera",
         dae_document("<library_cameras><camera id=\"Ortho\"><optics><technique_common>"
                      "<orthographic><xmag>1</xmag></orthographic></technique_common></optics>"
                      "</camera></library_cameras>"),
         "No camera perspective info found for camera ortho\n"},
        {"effect without technique",
         dae_document(std::string(material_fx) +
                      "<library_effects><effect id=\"FX\"><profile_COMMON/></effect></library_effects>"),
         "element is NULL"},
        {"transparent without colour or texture",
         dae_document(effect("", "<transparent opaque=\"A_ONE\"><float>1</float></transparent>")),
         "Found neither texture nor color for transparency parsing material fx!"},
        {"effect without material",
         dae_document("<library_effects><effect id=\"Lonely\"><profile_COMMON><technique sid=\"t\">"
                      "<phong/></technique></profile_COMMON></effect></library_effects>"),
         "Couldn't find material fx match for lonely!\n"},
        {"slot with a param",
         dae_document(effect("", "<ambient><param ref=\"x\"/></ambient>")),
         "  Couldn't find either color or texture for this material, child is param\n"},
        {"no sampler", dae_document(effect("", tex)),
         "Couldn't find match for texture sampler sampler\n"},
        {"no surface",
         dae_document(effect("<newparam sid=\"Sampler\"><sampler2D><source>Surf</source></sampler2D>"
                             "</newparam>",
                             tex)),
         "Couldn't find match for texture surface surf\n"},
        {"no image",
         dae_document(effect("<newparam sid=\"Sampler\"><sampler2D><source>Surf</source></sampler2D>"
                             "</newparam><newparam sid=\"surf\"><surface><init_from>Img</init_from>"
                             "</surface></newparam>",
                             tex)),
         "Couldn't find match for texture name sampler\n"},
        {"image without init_from",
         dae_document("<library_images><image id=\"Img\"/></library_images>"),
         "Image Img in {path} has no init_from"},
    });
}

TEST(DaeFatal, Geometries) {
    // Leads from the VERTEX input to the positions, so a row that builds its own mesh with this
    // must call its source "pos".
    const std::string verts = "<vertices id=\"verts\"><input semantic=\"POSITION\" source=\"#pos\"/></vertices>";
    // Alone, this input makes every number in p a vertex index. A second input at offset 1 turns
    // them into pairs: "0 0 1 0 2" then holds vertices 0, 1, 2 but only two texcoord indices, 0
    // and 0.
    const std::string vertex_input = "<input semantic=\"VERTEX\" source=\"#verts\" offset=\"0\"/>";
    // For rows that need their own sources or vertices; the others take those from
    // dae_triangle_geometry(), whose three positions make 3 the first index out of range.
    auto mesh = [](const std::string& inner) {
        return dae_document("<library_geometries><geometry id=\"Tri\"><mesh>" + inner +
                            "</mesh></geometry></library_geometries>");
    };
    // The "Failed assert" messages quote the loader's checked expression, so renaming a variable
    // in that expression means changing the rows here too.
    expect_cases({
        {"vertices without input", mesh("<vertices id=\"v\"><extra/></vertices><triangles/>"),
         "Unexpected vert_el in vertices: extra\n"},
        {"vertices with normals",
         mesh("<vertices id=\"v\"><input semantic=\"NORMAL\" source=\"#n\"/></vertices><triangles/>"),
         "Uhm, got input semantic other than POSITION from a vertices vert_el: NORMAL. Bah."},
        {"polylist only",
         mesh(verts + "<polylist count=\"1\">" + vertex_input + "<vcount>3</vcount><p>0 1 2</p></polylist>"),
         "Found neither triangles nor polygons in mesh tri!"},
        {"binormal input",
         dae_document(dae_triangle_geometry(
             "<triangles><input semantic=\"BINORMAL\" source=\"#pos\" offset=\"0\"/><p>0 1 2</p></triangles>")),
         "Unimplemented input type BINORMAL\n"},
        {"source without accessor",
         mesh("<source id=\"pos\"><float_array id=\"a\">0 0 0</float_array></source>" + verts +
              "<triangles>" + vertex_input + "<p>0 0 0</p></triangles>"),
         "Failed to retrieve accessor src_el!"},
        {"triangles without p",
         dae_document(dae_triangle_geometry("<triangles>" + vertex_input + "</triangles>")),
         "ind_el is NULL"},
        {"polygon of two corners",
         dae_document(dae_triangle_geometry("<polygons>" + vertex_input + "<p>0 1</p></polygons>")),
         "Failed assert parse_indices_from_polygons_string( &geom_object->ivertices, "
         "ind_el->GetText(), geom_object->mesh_ptr->offvertex, geom_object->mesh_ptr->stride )"},
        {"polygon of two texcoords",
         dae_document(dae_triangle_geometry(
             "<polygons>" + vertex_input +
             "<input semantic=\"TEXCOORD\" source=\"#pos\" offset=\"1\"/><p>0 0 1 1 2</p></polygons>")),
         "Failed assert parse_indices_from_polygons_string( &geom_object->itexcoords, "
         "ind_el->GetText(), geom_object->mesh_ptr->offtexcoord, geom_object->mesh_ptr->stride )"},
        // Indices, strides and offsets that do not fit the data.
        {"vertex index past the positions",
         dae_document(dae_triangle_geometry("<triangles>" + vertex_input + "<p>0 1 3</p></triangles>")),
         "Vertex index 3 in triangles of geometry tri in {path} is out of range for 3 vertices"},
        {"negative vertex index",
         dae_document(dae_triangle_geometry("<polygons>" + vertex_input + "<p>0 -1 2 1</p></polygons>")),
         "Vertex index -1 in polygons of geometry tri in {path} is out of range for 3 vertices"},
        {"normal index without normals",
         dae_document(dae_triangle_geometry(
             "<triangles>" + vertex_input +
             "<input semantic=\"NORMAL\" source=\"#nothing\" offset=\"1\"/><p>0 0 1 0 2 0</p></triangles>")),
         "Normal index 0 in triangles of geometry tri in {path} is out of range for 0 normals"},
        {"stride not fitting",
         mesh(geometry_source("pos", "0 0 0 1 0 0 0 1 0", "2") + verts + "<triangles>" + vertex_input +
              "<p>0 1 2</p></triangles>"),
         "Accessor stride 2 of source pos in geometry tri of {path} does not fit its 9 values"},
        {"stride zero",
         mesh(geometry_source("pos", "0 0 0", "0") + verts + "<triangles>" + vertex_input +
              "<p>0 0 0</p></triangles>"),
         "Accessor stride 0 of source pos in geometry tri of {path} does not fit its 3 values"},
        {"incomplete triangle",
         dae_document(dae_triangle_geometry("<triangles>" + vertex_input + "<p>0 1 2 0</p></triangles>")),
         "Vertex indices of triangles of geometry tri in {path} are 4, not 3 per triangle"},
        {"negative offset",
         dae_document(dae_triangle_geometry(
             "<triangles><input semantic=\"VERTEX\" source=\"#verts\" offset=\"-2\"/><p>0 1 2</p></triangles>")),
         "Input VERTEX of geometry tri in {path} has the negative offset -2"},
        {"texcoords for fewer corners",
         dae_document(dae_triangle_geometry(
             "<triangles>" + vertex_input +
             "<input semantic=\"TEXCOORD\" source=\"#pos\" offset=\"1\"/><p>0 0 1 0 2</p></triangles>")),
         "Texcoord indices of triangles of geometry tri in {path} are 2 for 3 corners"},
        {"geometry without mesh", dae_document("<library_geometries><geometry id=\"G\"/></library_geometries>"),
         "Geometry g in {path} has no mesh"},
    });
}
