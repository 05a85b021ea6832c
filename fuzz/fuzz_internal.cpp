// The internal scene format: the entries of one model in the data file
// (given as a run of data file chunks), read back, animated and skinned on
// the CPU as the shipped program does before it draws.
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "util/data/datafile.h"
#include "util/objects3d/dae_loader.h"
#include "util/objects3d/internal_format.h"
#include "util/objects3d/objects3d.h"

namespace {

const char* const SCENE = "m.dae";

// Seeds: the COLLADA fixtures converted by the writer.
void write_seeds() {
    const char* fixtures[] = {"scene.dae", "skinned.dae", "blender/static_scene.dae",
                              "blender/texture_names.dae"};
    for (const char* name : fixtures) {
        data_mode = DATA_WRITE;
        data_clear_entries();
        ColladaScene loaded;
        load_collada((fuzz_source_path("tests/fixtures/collada/") + name).c_str(),
                     std::unique_ptr<Node>(new Node()), loaded);
        Objects3D scene;
        adopt_collada_scene(loaded, scene);
        data_clear_entries();  // the .dae read itself is not part of the model
        write_internal(scene, SCENE);
        std::vector<uint8_t> chunks;
        for (const DataEntry& entry : data_entries())
            fuzz_append_chunk(&chunks, entry.name, entry.data.data(), size_t(entry.size));
        std::string seed = name;
        for (char& c : seed)
            if (c == '/') c = '_';
        fuzz_write_seed(seed + ".chunks", chunks.data(), chunks.size());
    }
    _Exit(0);  // not exit(): the fuzzer counts an exit as a finding
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_setup();
    if (!fuzz_seed_dir().empty()) write_seeds();
    data_mode = DATA_READ;
    data_clear_entries();
    try {
        read_datafile_payload(data, size);
        Objects3D scene;
        read_internal(scene, SCENE);
        scene.compute_animation_length();
        for (float t : {0.0f, 0.4f, 1.0f, 25.0f}) scene.animate(t);
    } catch (const FuzzRejected&) {
    }
    data_clear_entries();
    return 0;
}
