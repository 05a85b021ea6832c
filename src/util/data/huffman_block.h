// Decoder side of the Huffman block: the checked header, symbol table and tree
// shared by the table decoder and the reference tree walk.
#pragma once

#include <cstddef>
#include <cstdint>

#include "util/data/huffman.h"

struct HuffmanBlock {
    int symbol_count = 0;        // n
    size_t payload_size = 0;     // N
    HuffmanSymbol symbols[HUFFMAN_MAX_SYMBOLS];
    HuffmanTree tree;            // built only when payload_size > 0
    const uint8_t* stream = nullptr;  // the bit stream, inside the block
    size_t stream_size = 0;           // bytes
};

// Reads and checks the block; fatal when its header or symbol table cannot
// describe a payload of N bytes that fits in the stream (see huffman.h).
void huffman_open_block(const uint8_t* block, size_t block_size, HuffmanBlock* out);

// Fatal unless the decoded payload held each byte value exactly as often as
// the symbol table says (`decoded` counts them per value); this catches bit
// streams that decode to the wrong bytes.
void huffman_check_counts(const HuffmanBlock& block, const uint64_t decoded[HUFFMAN_MAX_SYMBOLS]);

[[noreturn]] void huffman_stream_ended(size_t decoded, size_t payload_size);

inline uint32_t huffman_read_u32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
