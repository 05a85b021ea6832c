// The Huffman coder of the data file's block. The input is taken twice:
// as a block, which the table decoder and the reference tree walk must
// either both reject or both decode to the same bytes; and as a payload,
// which must come back unchanged through the writer and both decoders.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "util/data/huffman.h"

namespace {

// Decodes with one decoder; false when it rejects the block.
bool decode(void (*decoder)(const uint8_t*, size_t, uint8_t*), const uint8_t* block, size_t size,
            std::vector<uint8_t>* out) {
    try {
        size_t payload = huffman_payload_size(block, size);
        out->assign(payload, 0);
        decoder(block, size, out->data());
        return true;
    } catch (const FuzzRejected&) {
        return false;
    }
}

void check_block(const uint8_t* block, size_t size) {
    std::vector<uint8_t> table, tree;
    bool table_ok = decode(huffman_decompress, block, size, &table);
    bool tree_ok = decode(huffman_decompress_tree, block, size, &tree);
    if (table_ok != tree_ok) abort();
    if (table_ok && table != tree) abort();
}

void check_round_trip(const uint8_t* payload, size_t size) {
    // The writer takes payloads with at least two distinct byte values.
    bool distinct = false;
    for (size_t i = 1; i < size && !distinct; i++) distinct = payload[i] != payload[0];
    if (!distinct) return;
    std::vector<uint8_t> block(huffman_block_bound(size));
    size_t block_size = huffman_compress(payload, size, block.data());
    block.resize(block_size);  // exactly sized, so a read past it is caught
    block.shrink_to_fit();
    std::vector<uint8_t> out(size);
    huffman_decompress(block.data(), block_size, out.data());
    if (memcmp(out.data(), payload, size) != 0) abort();
    huffman_decompress_tree(block.data(), block_size, out.data());
    if (memcmp(out.data(), payload, size) != 0) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_setup();
    if (!fuzz_seed_dir().empty()) {
        // Blocks of committed text and of a skewed payload (long codes).
        std::vector<uint8_t> text = fuzz_read_file(fuzz_source_path("data/common/music/cutoff-template.xml"));
        std::vector<uint8_t> skewed;
        for (int v = 0; v < 40; v++) skewed.insert(skewed.end(), size_t(1) << (v % 20), uint8_t(v));
        skewed.resize(20000);
        int n = 0;
        for (const std::vector<uint8_t>* p : {&text, &skewed}) {
            std::vector<uint8_t> block(huffman_block_bound(p->size()));
            block.resize(huffman_compress(p->data(), p->size(), block.data()));
            fuzz_write_seed("block" + std::to_string(n++), block.data(), block.size());
        }
        _Exit(0);  // not exit(): the fuzzer counts an exit as a finding
    }
    check_block(data, size);
    try {
        check_round_trip(data, size);
    } catch (const FuzzRejected&) {
        abort();  // the writer's own blocks are never rejected
    }
    return 0;
}
