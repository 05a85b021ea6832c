// Table-driven Huffman decoder.
//
// A table indexed by the next DECODE_TABLE_BITS bits of the stream gives every
// complete code found in them, up to three symbols per look-up. A code longer
// than the table's bits (rare by construction: such a byte value is rarer
// than 1 in 2^DECODE_TABLE_BITS) falls back to the tree walk for one symbol.
// The output equals the reference tree walk's byte for byte.
#include <cstring>

#include "util/data/huffman.h"
#include "util/data/huffman_block.h"

namespace {

enum { DECODE_TABLE_BITS = 12 };

// Entry layout: bits 0..23 up to three symbols, the first in the low byte;
// bits 24..27 the bits they take; bits 28..29 how many symbols (0: the first
// code is longer than the table).
struct DecodeTable {
    uint32_t entry[1 << DECODE_TABLE_BITS];
};

void build_table(const HuffmanTree& tree, DecodeTable* table) {
    const unsigned root = HUFFMAN_MAX_SYMBOLS;
    for (unsigned p = 0; p < (1u << DECODE_TABLE_BITS); ++p) {
        uint32_t symbols = 0;
        unsigned count = 0, used_bits = 0, c = root;
        for (unsigned b = 0; b < DECODE_TABLE_BITS; ++b) {
            unsigned bit = (p >> (DECODE_TABLE_BITS - 1 - b)) & 1;
            c = bit ? tree.right[c - root] : tree.left[c - root];
            if (c < root) {
                symbols |= uint32_t(c) << (8 * count);
                ++count;
                used_bits = b + 1;
                c = root;
                if (count == 3) break;
            }
        }
        table->entry[p] = symbols | used_bits << 24 | count << 28;
    }
}

inline uint64_t load_be64(const uint8_t* p) {
    uint64_t v;
    memcpy(&v, p, 8);
    return __builtin_bswap64(v);
}

// One symbol by the tree walk; fatal if the stream ends first.
inline uint8_t walk_one(const HuffmanBlock& block, size_t* bit, size_t decoded) {
    size_t total_bits = block.stream_size * 8;
    unsigned c = HUFFMAN_MAX_SYMBOLS;
    while (c >= HUFFMAN_MAX_SYMBOLS) {
        if (*bit >= total_bits) huffman_stream_ended(decoded, block.payload_size);
        unsigned b = (block.stream[*bit >> 3] >> (7 - (*bit & 7))) & 1;
        ++*bit;
        c = b ? block.tree.right[c - HUFFMAN_MAX_SYMBOLS] : block.tree.left[c - HUFFMAN_MAX_SYMBOLS];
    }
    return uint8_t(c);
}

}  // namespace

void huffman_decompress(const uint8_t* block_bytes, size_t block_size, uint8_t* out) {
    HuffmanBlock block;
    huffman_open_block(block_bytes, block_size, &block);
    if (block.payload_size == 0) return;
    static thread_local DecodeTable table;
    build_table(block.tree, &table);

    const uint8_t* stream = block.stream;
    size_t stream_size = block.stream_size;
    uint8_t* o = out;
    uint8_t* const end = out + block.payload_size;
    size_t bit = 0;

    // Fast loop: one 8-byte load gives at least 57 valid bits, enough for four
    // look-ups of at most 12 bits; four look-ups write at most 12 symbols plus
    // a 4-byte store overhang, hence the 16 bytes of room.
    while ((bit >> 3) + 8 <= stream_size && end - o >= 16) {
        uint64_t bits = load_be64(stream + (bit >> 3)) << (bit & 7);
        for (int j = 0; j < 4; ++j) {
            uint32_t e = table.entry[bits >> (64 - DECODE_TABLE_BITS)];
            unsigned count = e >> 28;
            if (count == 0) {
                *o = walk_one(block, &bit, size_t(o - out));
                ++o;
                break;
            }
            memcpy(o, &e, 4);  // little-endian: first symbol first
            o += count;
            unsigned length = (e >> 24) & 15;
            bits <<= length;
            bit += length;
        }
    }
    // The last bytes of the stream and of the payload, one checked symbol at
    // a time.
    while (o < end) {
        *o = walk_one(block, &bit, size_t(o - out));
        ++o;
    }
    huffman_check_histogram(block, out);
}
