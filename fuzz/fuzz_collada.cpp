// The COLLADA loader on a document held in memory, as loose and write mode
// read a maker's model, then the scene it builds animated and skinned on
// the CPU (drawing needs OpenGL and is left out).
#include <tinyxml.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "util/data/datafile.h"
#include "util/objects3d/dae_loader.h"
#include "util/objects3d/objects3d.h"

namespace {

void write_seeds() {
    const char* fixtures[] = {
        "scene.dae", "skinned.dae", "blender/static_scene.dae", "blender/animated_decomposed.dae",
        "blender/animated_matrix.dae", "blender/bezier.dae", "blender/polylist.dae",
        "blender/orthographic.dae", "blender/texture_names.dae"};
    for (const char* name : fixtures) {
        std::vector<uint8_t> bytes =
            fuzz_read_file(fuzz_source_path((std::string("tests/fixtures/collada/") + name).c_str()));
        if (bytes.empty()) continue;
        std::string seed = name;
        for (char& c : seed)
            if (c == '/') c = '_';
        fuzz_write_seed(seed, bytes.data(), bytes.size());
    }
    _Exit(0);  // not exit(): the fuzzer counts an exit as a finding
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_setup();
    if (!fuzz_seed_dir().empty()) write_seeds();
    data_mode = DATA_LOOSE;
    std::string text(reinterpret_cast<const char*>(data), size);
    // As load_xml_document does for a file: the text's end is checked first.
    try {
        check_xml_text_end("models/fuzz.dae", text.c_str(), strlen(text.c_str()));
    } catch (const FuzzRejected&) {
        return 0;
    }
    TiXmlDocument doc;
    doc.Parse(text.c_str());
    if (doc.Error()) return 0;
    try {
        ColladaScene loaded;
        load_collada_document(doc, "models/fuzz.dae", std::unique_ptr<Node>(new Node()), loaded);
        Objects3D scene;
        adopt_collada_scene(loaded, scene);
        scene.compute_animation_length();
        for (float t : {0.0f, 0.4f, 1.0f, 25.0f}) scene.animate(t);
    } catch (const FuzzRejected&) {
    }
    return 0;
}
