// Broken or unsupported controllers, animations and visual scenes end with
// the exact fatal message and status 1.
#include <gtest/gtest.h>

#include "collada/dae_support.h"
#include "support/death.h"

namespace {

// A case edits a working document: every `from` is replaced by `to`.
struct Edit {
    // Shown with a failure, so that one case among many can be told apart.
    const char* name;
    // Applied in order, each to the first match only, in the text that earlier replacements have
    // already changed. A search string must therefore be long enough to hit the intended place
    // first.
    std::vector<std::pair<std::string, std::string>> replacements;
    std::string message;  // "{path}" stands for the document's path
};

// Each edit has to turn a loadable document into one that ends with the given message. Loading the
// base first shows that the edit, not the document, causes the failure.
void expect_edits(const std::string& base, const std::vector<Edit>& edits) {
    // The unedited document loads.
    {
        ColladaScene scene;
        load_collada_text(base, scene);
    }
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.name);
        // Every case starts from the untouched base, so edits do not add up from one case to the
        // next.
        std::string text = base;
        for (const auto& r : e.replacements) {
            const size_t at = text.find(r.first);
            // A search string that no longer occurs would leave the document as it was and the
            // case without meaning. The fatal check returns from this helper only, so the
            // remaining edits are skipped while the calling test goes on.
            ASSERT_NE(at, std::string::npos) << r.first;
            text.replace(at, r.first.size(), r.second);
        }
        // The file is made here rather than through load_collada_text, because its path is needed
        // for the message and the file must exist until the load is over.
        TempDae file(text);
        std::string message = e.message;
        const size_t at = message.find("{path}");
        // 6 is the length of {path}; only its first occurrence is filled in.
        if (at != std::string::npos) message.replace(at, 6, file.path);
        // A new scene for each case keeps anything that an earlier load has stored out of the next
        // one.
        ColladaScene scene;
        EXPECT_FATAL(load_collada_file(file.path, scene), message);
    }
}

// Times, angles and interpolation names feed sampler S, which the channel ties to the part of
// Bone01 named after the slash. Ids are in mixed case because messages quote them lowered, as a
// for A. No node is called Bone01, so a target without a node does not stop the load. These
// strings are built during static initialisation, which works because dae_document depends on no
// global object of another source file.
const std::string animation_document = dae_document(
    "<library_animations><animation id=\"A\">"
    "<source id=\"in\"><float_array id=\"in-a\">0 1</float_array><technique_common>"
    "<accessor source=\"#in-a\" count=\"2\" stride=\"1\"><param name=\"TIME\" type=\"float\"/>"
    "</accessor></technique_common></source>"
    "<source id=\"out\"><float_array id=\"out-a\">0 90</float_array><technique_common>"
    "<accessor source=\"#out-a\" count=\"2\" stride=\"1\"><param name=\"ANGLE\" type=\"float\"/>"
    "</accessor></technique_common></source>"
    "<source id=\"interp\"><Name_array id=\"interp-a\">LINEAR LINEAR</Name_array><technique_common>"
    "<accessor source=\"#interp-a\" count=\"2\" stride=\"1\"><param name=\"INTERPOLATION\" "
    "type=\"name\"/></accessor></technique_common></source>"
    "<sampler id=\"S\"><input semantic=\"INPUT\" source=\"#in\"/>"
    "<input semantic=\"OUTPUT\" source=\"#out\"/>"
    "<input semantic=\"INTERPOLATION\" source=\"#interp\"/></sampler>"
    "<channel source=\"#S\" target=\"Bone01/rotateZ.ANGLE\"/>"
    "</animation></library_animations>");

// vcount asks for 1 + 1 + 2 = 4 pairs, hence the eight numbers in v. Each pair is a joint index
// and a weight index: the first two vertices hang on one joint with weight 1, and the third takes
// 0.5 from each joint. Other names no node, yet the document loads, so one unmatched joint is
// accepted as long as another matches.
const std::string skin_document = dae_document(
    dae_triangle_geometry() +
    "<library_controllers><controller id=\"Skin\"><skin source=\"#tri\">"
    "<source id=\"joints\"><Name_array id=\"joints-a\">Bone Other</Name_array>"
    "<technique_common><accessor source=\"#joints-a\" count=\"2\"/></technique_common></source>"
    "<source id=\"binds\"><float_array id=\"binds-a\">1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 "
    "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</float_array>"
    "<technique_common><accessor source=\"#binds-a\" count=\"2\" stride=\"16\"/></technique_common></source>"
    "<source id=\"weights\"><float_array id=\"weights-a\">1 0.5</float_array>"
    "<technique_common><accessor source=\"#weights-a\" count=\"2\"/></technique_common></source>"
    "<joints><input semantic=\"JOINT\" source=\"#joints\"/>"
    "<input semantic=\"INV_BIND_MATRIX\" source=\"#binds\"/></joints>"
    "<vertex_weights count=\"3\"><input semantic=\"JOINT\" source=\"#joints\" offset=\"0\"/>"
    "<input semantic=\"WEIGHT\" source=\"#weights\" offset=\"1\"/>"
    "<vcount>1 1 2</vcount><v>0 0 1 0 0 1 1 1</v></vertex_weights>"
    "</skin></controller></library_controllers>"
    "<library_visual_scenes><visual_scene id=\"s\"><node id=\"Bone\" type=\"JOINT\"/>"
    "<node id=\"Body\"><instance_controller url=\"#Skin\"/></node>"
    "</visual_scene></library_visual_scenes>");

// The triangles name the symbol Paint and the scene binds no material to it, so the loader looks
// for paint-material, the lowered symbol with -material added. That is why the material id carries
// the suffix and why the missing one is reported as lacquer-material.
const std::string scene_document = dae_document(
    "<library_cameras><camera id=\"Cam\"><optics><technique_common><perspective/>"
    "</technique_common></optics></camera></library_cameras>"
    "<library_lights><light id=\"Lamp\"><technique_common><point/></technique_common></light>"
    "</library_lights>"
    "<library_materials><material id=\"Paint-material\"><instance_effect url=\"#FX\"/></material>"
    "</library_materials><library_effects><effect id=\"FX\"><profile_COMMON><technique sid=\"t\">"
    "<phong/></technique></profile_COMMON></effect></library_effects>" +
    dae_triangle_geometry(
        "<triangles material=\"Paint\"><input semantic=\"VERTEX\" source=\"#verts\" offset=\"0\"/>"
        "<p>0 1 2</p></triangles>") +
    "<library_visual_scenes><visual_scene id=\"s\"><node id=\"N\">"
    "<instance_camera url=\"#Cam\"/><instance_light url=\"#Lamp\"/>"
    "<instance_geometry url=\"#tri\"/></node></visual_scene></library_visual_scenes>");

}  // namespace

TEST(DaeSceneFatal, Animations) {
    // Misspelling a tag hides it from the lookup while the XML stays well formed, which is why an
    // element with content needs its closing tag changed too. Swapping a semantic removes one
    // input without adding an unknown one. Array ids are matched in their original case, so #IN-A
    // fails and is quoted unlowered. In the translation case the target asks for triples, but
    // out-a holds two numbers. The line feed at the end of some messages belongs to the expected
    // text.
    expect_edits(
        animation_document,
        {
            {"no channel", {{"<channel", "<chanel"}}, "Animation a has no channel tag"},
            {"no channel source", {{"<channel source=", "<channel from="}},
             "Animation a has no channel source"},
            {"no channel target", {{"target=", "aim="}}, "Animation a has no channel target"},
            {"transform target", {{"rotateZ.ANGLE", "transform"}},
             "Unknown animation target bone01/transform\n"},
            {"target without slash", {{"Bone01/rotateZ", "Bone01.rotateZ"}},
             "Failed assert std::string::npos != slashpos"},
            {"no sampler", {{"<sampler", "<sample"}, {"</sampler>", "</sample>"}},
             "Animation a has no sampler tag"},
            {"sampler without id", {{"<sampler id=", "<sampler name="}},
             "Animation a sampler is missing id"},
            {"sampler mismatch", {{"<sampler id=\"S\"", "<sampler id=\"T\""}},
             "Animation a channel source s doesn't match sampler t"},
            {"bezier tangents",
             {{"</sampler>", "<input semantic=\"IN_TANGENT\" source=\"#tin\"/>"
                             "<input semantic=\"OUT_TANGENT\" source=\"#tout\"/></sampler>"},
              {"LINEAR LINEAR", "BEZIER BEZIER"}},
             "Unknown semantic in_tangent in animation a"},
            {"no input", {{"semantic=\"INPUT\"", "semantic=\"OUTPUT\""}},
             "Couldn't find sampler input in animation a"},
            {"no output", {{"semantic=\"OUTPUT\"", "semantic=\"INPUT\""}},
             "Couldn't find sampler output in animation a"},
            {"no interpolation", {{"semantic=\"INTERPOLATION\"", "semantic=\"INPUT\""}},
             "Couldn't find sampler interpolation in animation a"},
            {"step interpolation", {{"LINEAR LINEAR", "LINEAR STEP"}},
             "Got unknown interpolation type step!"},
            {"stray source", {{"<sampler", "<source id=\"Extra\"/><sampler"}},
             "Source id extra didn't match anything!"},
            {"no accessor",
             {{"<accessor source=\"#in-a\" count=\"2\" stride=\"1\"><param name=\"TIME\" type=\"float\"/>"
               "</accessor>", ""}},
             "accessor is NULL"},
            {"zero count", {{"count=\"2\" stride=\"1\"><param name=\"TIME\"", "count=\"0\"><param name=\"TIME\""}},
             "Failed assert count > 0"},
            {"no param", {{"<param name=\"TIME\" type=\"float\"/>", ""}}, "param is NULL"},
            {"array id differs in case", {{"source=\"#in-a\"", "source=\"#IN-A\""}},
             "Failed to find array IN-A!"},
            {"unsupported stride", {{"count=\"2\" stride=\"1\"><param name=\"ANGLE\"", "count=\"1\" stride=\"2\"><param name=\"ANGLE\""}},
             "Unsupported array of stride 2 and type float!"},
            {"translation not in triples",
             {{"rotateZ.ANGLE", "translate"}, {"count=\"2\" stride=\"1\"><param name=\"ANGLE\"", "count=\"2\" stride=\"3\"><param name=\"ANGLE\""}},
             "Failed assert 0 == ( i % 3 )"},
            {"rotation given as names",
             {{"<float_array id=\"out-a\">0 90</float_array>", "<Name_array id=\"out-a\">a b</Name_array>"},
              {"<param name=\"ANGLE\" type=\"float\"/>", "<param name=\"ANGLE\" type=\"name\"/>"}},
             "Source out of animation a in {path} holds names where single numbers are needed"},
        });
}

TEST(DaeSceneFatal, Controllers) {
    // With two joints, indices 0 and 1 are valid and 2 is not. Cutting the second bind matrix
    // leaves 16 numbers, thus one matrix, and joint 1 is then without one; the search text
    // includes the closing tag so that it can match only at the end of the array. Six entries in v
    // fall short of the eight that four pairs need. The unknown semantic is quoted as written,
    // while animation messages lower it. Joint names that all miss stop the load, unlike the
    // single miss in the base.
    expect_edits(
        skin_document,
        {
            {"no joints", {{"<joints>", "<jonts>"}, {"</joints>", "</jonts>"}},
             "el_skin->FirstChildElement( \"joints\" ) is NULL"},
            {"no vertex_weights", {{"<vertex_weights", "<weights"}, {"</vertex_weights>", "</weights>"}},
             "el_skin->FirstChildElement( \"vertex_weights\" ) is NULL"},
            {"no vcount", {{"<vcount>1 1 2</vcount>", ""}},
             "el_skin->FirstChildElement( \"vertex_weights\" )->FirstChildElement( \"vcount\" ) is NULL"},
            {"no v", {{"<v>0 0 1 0 0 1 1 1</v>", ""}},
             "el_skin->FirstChildElement( \"vertex_weights\" )->FirstChildElement( \"v\" ) is NULL"},
            {"unknown input", {{"semantic=\"INV_BIND_MATRIX\"", "semantic=\"MORPH_TARGET\""}},
             "Unimplemented input type MORPH_TARGET\n"},
            {"source without accessor", {{"<technique_common><accessor source=\"#joints-a\" count=\"2\"/></technique_common>", ""}},
             "Accessor not found in source element joints!"},
            {"joints without Name_array", {{"<Name_array id=\"joints-a\">Bone Other</Name_array>", ""}},
             "src_el->FirstChildElement( \"Name_array\" ) is NULL"},
            {"weights without float_array", {{"<float_array id=\"weights-a\">1 0.5</float_array>", ""}},
             "src_el->FirstChildElement( \"float_array\" ) is NULL"},
            {"morph controller", {{"<skin source=\"#tri\">", "<morph source=\"#tri\">"}, {"</skin>", "</morph>"}},
             "Controller skin in {path} is not a skin; only skin controllers are supported\n"},
            {"all joints unmatched", {{"Bone Other", "Nobody Else"}}, "    Couldn't look up joint strings!\n"},
            {"no controller", {{"url=\"#Skin\"", "url=\"#Missing\""}},
             "    Warning: couldn't find matching controller for missing.\n"},
            // Influences that point past their lists.
            {"joint index past the joints", {{"<v>0 0 1 0 0 1 1 1</v>", "<v>0 0 1 0 0 1 2 1</v>"}},
             "Joint index 2 in v of controller skin in {path} is out of range for 2 joints"},
            {"weight index past the weights", {{"<v>0 0 1 0 0 1 1 1</v>", "<v>0 0 1 0 0 1 1 7</v>"}},
             "Weight index 7 in v of controller skin in {path} is out of range for 2 weights"},
            {"joint without inverse bind matrix",
             {{"0 0 0 1 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</float_array>", "0 0 0 1</float_array>"}},
             "Joint index 1 in v of controller skin in {path} has no inverse bind matrix (1 given)"},
            {"short v", {{"<v>0 0 1 0 0 1 1 1</v>", "<v>0 0 1 0 0 1</v>"}},
             "controller skin in {path} has 6 entries in v for 4 (joint, weight) pairs"},
            {"negative vcount", {{"<vcount>1 1 2</vcount>", "<vcount>1 -1 2</vcount>"}},
             "controller skin in {path} has the negative influence count -1"},
        });
}

TEST(DaeSceneFatal, VisualScene) {
    // The first case turns the scene's tags into comment marks, so the library stays but has no
    // visual_scene inside. The others break one reference each, and the messages give the lowered
    // id. A geometry that is not found is fatal too, although its text says Warning.
    expect_edits(
        scene_document,
        {
            {"empty library", {{"<visual_scene id=\"s\">", "<!--"}, {"</visual_scene>", "-->"}},
             "scene_element is NULL"},
            {"no camera", {{"url=\"#Cam\"", "url=\"#Lens\""}},
             "Couldn't find matching camera for lens. Corrupt file?"},
            {"no light", {{"url=\"#Lamp\"", "url=\"#Sun\""}},
             "Couldn't find matching light for sun. Corrupt file?"},
            {"no geometry", {{"url=\"#tri\"", "url=\"#Square\""}},
             "    Warning: couldn't find matching geometry for square. Probably unsupported polygon "
             "description type\n"},
            {"no material", {{"material=\"Paint\"", "material=\"Lacquer\""}},
             "Couldn't find material \"lacquer-material\" entry for object \"tri\". Corrupt file?"},
        });
}
