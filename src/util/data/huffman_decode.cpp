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

// Entry layout: bits 0..5 the bits the entry's symbols take (so the bit
// buffer shifts by the entry itself), bits 6..7 how many symbols (0: the
// first code is longer than the table), bits 8..31 up to three symbols, the
// first in the lowest byte.
enum { ENTRY_LENGTH_MASK = 63, ENTRY_COUNT_SHIFT = 6, ENTRY_SYMBOLS_SHIFT = 8 };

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
        table->entry[p] = symbols << ENTRY_SYMBOLS_SHIFT | count << ENTRY_COUNT_SHIFT | used_bits;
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
    const uint8_t* const stream_end = block.stream + block.stream_size;
    uint8_t* o = out;
    uint8_t* const end = out + block.payload_size;

    // Fast loop. The bit buffer holds `valid` stream bits from its top, and
    // `in` is the first byte not wholly in it. A refill ORs in the next eight
    // bytes below the valid bits and leaves 56 to 63 valid bits: enough for
    // four look-ups of at most 12 bits. The load's address does not depend on
    // the look-ups just done, so it is under way before they finish. Four
    // look-ups write at most 12 symbols plus a 4-byte store overhang, hence
    // the 16 bytes of room.
    // Decoded byte values are counted per table entry used (one increment
    // per look-up, off the loop's critical path) and per tree-walked symbol.
    static thread_local uint32_t entry_uses[1 << DECODE_TABLE_BITS];
    memset(entry_uses, 0, sizeof(entry_uses));
    uint64_t decoded[HUFFMAN_MAX_SYMBOLS] = {};

    const uint8_t* in = stream;
    uint64_t bits = 0;
    unsigned valid = 0;
    while (stream_end - in >= 8 && end - o >= 16) {
        bits |= load_be64(in) >> valid;
        in += (63 - valid) >> 3;
        valid |= 56;
        int j = 0;
        for (; j < 4; ++j) {
            unsigned index = unsigned(bits >> (64 - DECODE_TABLE_BITS));
            uint32_t e = table.entry[index];
            unsigned count = (e >> ENTRY_COUNT_SHIFT) & 3;
            if (count == 0) break;
            entry_uses[index]++;
            uint32_t symbols = e >> ENTRY_SYMBOLS_SHIFT;
            memcpy(o, &symbols, 4);  // little-endian: first symbol first
            o += count;
            bits <<= (e & ENTRY_LENGTH_MASK);
            valid -= e & ENTRY_LENGTH_MASK;
        }
        if (j < 4) {
            // A code longer than the table: walk the tree for this symbol.
            size_t bit = size_t(in - stream) * 8 - valid;
            *o = walk_one(block, &bit, size_t(o - out));
            decoded[*o++]++;
            in = stream + (bit >> 3);
            bits = 0;
            valid = 0;
            if (bit & 7) {
                bits = uint64_t(uint8_t(*in << (bit & 7))) << 56;
                valid = 8 - (bit & 7);
                ++in;
            }
        }
    }
    size_t bit = size_t(in - stream) * 8 - valid;
    // The last bytes of the stream and of the payload, one checked symbol at
    // a time.
    while (o < end) {
        *o = walk_one(block, &bit, size_t(o - out));
        decoded[*o++]++;
    }
    for (unsigned i = 0; i < (1u << DECODE_TABLE_BITS); ++i) {
        if (!entry_uses[i]) continue;
        uint32_t e = table.entry[i];
        for (unsigned k = 0; k < ((e >> ENTRY_COUNT_SHIFT) & 3); ++k)
            decoded[(e >> (ENTRY_SYMBOLS_SHIFT + 8 * k)) & 255] += entry_uses[i];
    }
    huffman_check_counts(block, decoded);
}
