// Byte-wise Huffman coder of the data file's compressed block.
//
// Block layout (all integers little-endian):
//   0   "HUFF"
//   4   n, the number of distinct byte values in the payload (1..256)
//   8   N, the payload size in bytes
//   12  the block size in bytes, this header included
//   16  n symbol slots of 5 bytes: 32-bit count, then the byte value,
//       largest count first
//   16 + 5n  the bit stream, most significant bit of each byte first
//
// The code tree is rebuilt from the symbol table by the same routine in the
// writer and the reader (huffman_build_tree); the arrangement of equal counts
// after each sort shapes the tree, so both sides share one sort routine.
//
// Decoding trusts nothing in the block: a header, symbol table or bit stream
// that does not describe exactly N bytes is a fatal error, and no read goes
// past the block nor any write past the N output bytes.
#pragma once

#include <cstddef>
#include <cstdint>

enum {
    HUFFMAN_HEADER_SIZE = 16,
    HUFFMAN_SLOT_SIZE = 5,      // bytes per symbol table slot
    HUFFMAN_MAX_SYMBOLS = 256,
};

// The code tree: n - 1 inner nodes, node 0 is the root. A child below
// HUFFMAN_MAX_SYMBOLS is a leaf holding that byte value; a child c at or above
// it is inner node c - HUFFMAN_MAX_SYMBOLS.
struct HuffmanTree {
    int symbol_count = 0;  // n, leaves of the tree
    uint16_t left[HUFFMAN_MAX_SYMBOLS - 1];
    uint16_t right[HUFFMAN_MAX_SYMBOLS - 1];
};

// One symbol table slot as stored in the block.
struct HuffmanSymbol {
    uint32_t count;
    uint8_t value;
};

// A slot of the tree-building table: a byte value or a built subtree.
struct HuffmanSlot {
    uint64_t count;  // 64 bits: sums of a hostile table's 32-bit counts
    uint8_t value;
    int16_t link;    // inner node this slot stands for, -1 for a leaf
};

// The shared sort: orders `slots` by count, largest first, keeping equal
// counts in their prior order (a stable insertion sort, cheap on the nearly
// sorted tables of tree building). Writer and reader must both use it.
void huffman_sort_slots(HuffmanSlot* slots, int count);

// Builds the tree from n >= 2 symbols in stored order.
void huffman_build_tree(const HuffmanSymbol* symbols, int n, HuffmanTree* tree);

// Worst-case block size for a payload of `payload_size` bytes.
size_t huffman_block_bound(size_t payload_size);

// Compresses `payload` (1 to INT32_MAX bytes, at least two distinct byte
// values) into `block`, which holds huffman_block_bound(payload_size) bytes.
// Returns the block size.
size_t huffman_compress(const uint8_t* payload, size_t payload_size, uint8_t* block);

// Checks the block's header and returns its payload size N (0 for an empty
// payload). Fatal if the block is too short for its header, or N is negative
// or more than the block could encode at one bit per byte.
size_t huffman_payload_size(const uint8_t* block, size_t block_size);

// Decompresses the block into `out`, which holds exactly
// huffman_payload_size(block, block_size) bytes. Table-driven; the output is
// identical to huffman_decompress_tree's.
void huffman_decompress(const uint8_t* block, size_t block_size, uint8_t* out);

// The reference decoder: one bit at a time down the tree from the root.
void huffman_decompress_tree(const uint8_t* block, size_t block_size, uint8_t* out);
