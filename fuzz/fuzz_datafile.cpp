// The packed data file: header, version, Huffman block and chunk table, as
// read_datafile reads "data.ztl" at start-up.
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "util/data/datafile.h"

namespace {

// Seeds: small data files packed by the writer from committed sources.
void write_seeds() {
    data_mode = DATA_WRITE;
    const char* files[][2] = {
        {"data/common/music/cutoff-template.xml", "template.ztl"},
        {"tests/fixtures/collada/blender/checker.png", "image.ztl"},
        {"tests/fixtures/shaders/unused_uniform.frag", "shader.ztl"},
    };
    for (auto& f : files) {
        data_clear_entries();
        std::vector<uint8_t> bytes = fuzz_read_file(fuzz_source_path(f[0]));
        add_data(bytes.data(), f[0], int(bytes.size()));
        add_data("", "empty", 0);
        const std::string out = fuzz_seed_dir() + "/" + f[1];
        write_datafile_to(out.c_str());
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
        read_datafile_bytes(data, size, "data.ztl");
        // Every entry is handed out as a read would hand it out.
        for (const DataEntry& entry : data_entries()) {
            int got = -1;
            char* copy = get_data(entry.name.c_str(), &got);
            if (!copy || got != entry.size) abort();
            free(copy);
        }
    } catch (const FuzzRejected&) {
    }
    data_clear_entries();
    return 0;
}
