// Huffman block: the shared sort and tree build, the compressor, the checked
// block header and the reference (one bit at a time) decoder.
#include "util/data/huffman.h"

#include <cstring>

#include "util/data/huffman_block.h"
#include "util/util/fatal.h"

namespace {

// Spells out the little-endian byte order with shifts, so the stored fields do not depend on the
// host; huffman_read_u32 is the inverse.
void write_u32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// Encodes a slot as a tree child: a leaf gives its byte value (0..255), a built subtree gives 256
// plus its node number, so inner node 3 becomes 259.
uint16_t slot_child(const HuffmanSlot& slot) {
    return slot.link >= 0 ? uint16_t(HUFFMAN_MAX_SYMBOLS + slot.link) : slot.value;
}

// Code and code length of every byte value in the tree, the root's branch in
// the most significant position. A depth-first walk with an explicit stack:
// at most one pending sibling per level, so 256 places suffice.
void derive_codes(const HuffmanTree& tree, uint64_t codes[HUFFMAN_MAX_SYMBOLS],
                  int lengths[HUFFMAN_MAX_SYMBOLS]) {
    uint16_t stack[HUFFMAN_MAX_SYMBOLS];
    uint64_t code[HUFFMAN_MAX_SYMBOLS];
    int depth[HUFFMAN_MAX_SYMBOLS];
    int top = 0;
    stack[top] = HUFFMAN_MAX_SYMBOLS;
    code[top] = 0;
    depth[top++] = 0;
    while (top > 0) {
        --top;
        uint16_t c = stack[top];
        uint64_t bits = code[top];
        int d = depth[top];
        if (c < HUFFMAN_MAX_SYMBOLS) {
            codes[c] = bits;
            lengths[c] = d;
            continue;
        }
        // Counts adding up to at most 2^31 cannot make a code longer than
        // about 45 bits (Fibonacci counts), so 64 bits always suffice.
        FATAL_ASSERT(d < 64);
        // Each inner node adds one bit to the codes below it, 0 for the left child and 1 for the
        // right, matching how the decoders choose a branch.
        int node = c - HUFFMAN_MAX_SYMBOLS;
        stack[top] = tree.left[node];
        code[top] = bits << 1;
        depth[top++] = d + 1;
        stack[top] = tree.right[node];
        code[top] = bits << 1 | 1;
        depth[top++] = d + 1;
    }
}

// Appends codes to a byte stream, most significant bit first.
struct BitWriter {
    uint8_t* out;
    uint64_t acc = 0;
    int pending = 0;  // bits in acc not yet written, < 8 between calls

    // Codes over 32 bits go out in pieces, high bits first: a 40-bit code is written as its top 32
    // bits, then its low 8.
    void put(uint64_t code, int length) {
        while (length > 32) {
            length -= 32;
            put32(uint32_t(code >> length), 32);
        }
        // After the loop, `code` still holds the high bits already written. put32 ORs its argument
        // into acc, so they must be masked off.
        put32(uint32_t(code) & uint32_t((uint64_t(1) << length) - 1), length);
    }
    // With fewer than 8 bits pending and at most 32 added, at most 39 bits of acc matter. Bits
    // already written are not cleared; they move up and the cast to uint8_t drops them. For
    // example, 5 pending bits plus 6 new ones make 11: one byte goes out and 3 stay pending.
    void put32(uint32_t bits, int length) {
        acc = acc << length | bits;
        pending += length;
        while (pending >= 8) {
            pending -= 8;
            *out++ = uint8_t(acc >> pending);
        }
    }
};

}  // namespace

void huffman_sort_slots(HuffmanSlot* slots, int count) {
    for (int i = 1; i < count; ++i) {
        HuffmanSlot s = slots[i];
        int j = i;
        // The strict comparison stops at an equal count. Using <= would reorder equal counts, give
        // a different tree and make existing blocks undecodable.
        while (j > 0 && slots[j - 1].count < s.count) {
            slots[j] = slots[j - 1];
            --j;
        }
        slots[j] = s;
    }
}

// Merges the last two slots, the smallest once the table is sorted, into inner node k until node
// 0, the root, remains. The first merge takes the symbols as given, so they must arrive in stored
// order. Counts 5, 2, 1 merge 2 and 1 into node 1 (count 3), then 5 and node 1 into the root,
// giving code lengths 1, 2, 2.
void huffman_build_tree(const HuffmanSymbol* symbols, int n, HuffmanTree* tree) {
    FATAL_ASSERT(n >= 2 && n <= HUFFMAN_MAX_SYMBOLS);
    HuffmanSlot slots[HUFFMAN_MAX_SYMBOLS];
    for (int i = 0; i < n; ++i) slots[i] = {symbols[i].count, symbols[i].value, -1};
    tree->symbol_count = n;
    for (int k = n - 2; k >= 0; --k) {
        tree->left[k] = slot_child(slots[k]);
        tree->right[k] = slot_child(slots[k + 1]);
        if (k > 0) {
            slots[k].count += slots[k + 1].count;
            // Slot k now stands for the new node, so a later merge refers to it by link and
            // ignores its byte value.
            slots[k].link = int16_t(k);
            slots[k + 1].count = 0;
            // Only slots 0 to k are still live. The merged slot moves up past smaller counts but
            // stays behind equal ones.
            huffman_sort_slots(slots, k + 1);
        }
    }
}

size_t huffman_block_bound(size_t payload_size) {
    // A Huffman code is never longer in total than 8 bits per byte.
    return payload_size + HUFFMAN_HEADER_SIZE + HUFFMAN_SLOT_SIZE * HUFFMAN_MAX_SYMBOLS + 1;
}

size_t huffman_compress(const uint8_t* payload, size_t payload_size, uint8_t* block) {
    FATAL_ASSERT(payload_size >= 1 && payload_size <= INT32_MAX);
    uint64_t counts[HUFFMAN_MAX_SYMBOLS] = {};
    for (size_t i = 0; i < payload_size; ++i) counts[payload[i]]++;

    HuffmanSlot slots[HUFFMAN_MAX_SYMBOLS];
    // The slots start in byte value order and the sort is stable, so equal counts are stored by
    // ascending byte value and the same payload gives the same block.
    for (int v = 0; v < HUFFMAN_MAX_SYMBOLS; ++v) slots[v] = {counts[v], uint8_t(v), -1};
    huffman_sort_slots(slots, HUFFMAN_MAX_SYMBOLS);
    int n = 0;
    while (n < HUFFMAN_MAX_SYMBOLS && slots[n].count > 0) ++n;
    // A payload with a single distinct byte value stops here: its tree would be a lone leaf with a
    // code of zero bits.
    FATAL_ASSERT(n >= 2);

    memcpy(block, "HUFF", 4);
    write_u32(block + 4, uint32_t(n));
    write_u32(block + 8, uint32_t(payload_size));
    // The block size is known only once the stream is written, so this field holds zero until it
    // is filled in at the end.
    write_u32(block + 12, 0);
    HuffmanSymbol symbols[HUFFMAN_MAX_SYMBOLS];
    uint8_t* p = block + HUFFMAN_HEADER_SIZE;
    for (int i = 0; i < n; ++i) {
        // The narrowing loses nothing, because no count can exceed the payload size, which is at
        // most INT32_MAX.
        symbols[i] = {uint32_t(slots[i].count), slots[i].value};
        write_u32(p, symbols[i].count);
        p[4] = symbols[i].value;
        p += HUFFMAN_SLOT_SIZE;
    }

    HuffmanTree tree;
    huffman_build_tree(symbols, n, &tree);
    // Entries for byte values outside the tree stay unset. The write loop looks up only bytes of
    // the payload, and each of those has a leaf.
    uint64_t codes[HUFFMAN_MAX_SYMBOLS];
    int lengths[HUFFMAN_MAX_SYMBOLS] = {};
    derive_codes(tree, codes, lengths);

    BitWriter writer{p};
    for (size_t i = 0; i < payload_size; ++i) writer.put(codes[payload[i]], lengths[payload[i]]);
    // The byte being filled (a fresh zero byte on a byte boundary) ends the
    // block.
    *writer.out = writer.pending > 0 ? uint8_t(writer.acc << (8 - writer.pending)) : 0;
    // writer.out still points at the closing byte, hence the + 1: a stream of exactly 16 bits
    // takes 3 bytes.
    size_t block_size = size_t(writer.out - block) + 1;
    FATAL_ASSERT(block_size <= huffman_block_bound(payload_size));
    write_u32(block + 12, uint32_t(block_size));
    return block_size;
}

size_t huffman_payload_size(const uint8_t* block, size_t block_size) {
    if (block_size < HUFFMAN_HEADER_SIZE)
        FATAL("Compressed block too short: %zu bytes", block_size);
    // Read as signed, so a stored size of 2^31 or more turns negative and is rejected.
    int32_t payload_size = int32_t(huffman_read_u32(block + 8));
    if (payload_size < 0) FATAL("Invalid payload size in compressed block: %i", payload_size);
    // Every byte takes at least one bit of the stream.
    if (uint64_t(payload_size) > uint64_t(block_size - HUFFMAN_HEADER_SIZE) * 8)
        FATAL("Invalid payload size in compressed block: %i bytes cannot come from a %zu-byte "
              "block",
              payload_size, block_size);
    return size_t(payload_size);
}

// The order of the checks matters: header length and N first, then the range of n, then room for
// the table, and only then are the slots read.
void huffman_open_block(const uint8_t* block, size_t block_size, HuffmanBlock* out) {
    out->payload_size = huffman_payload_size(block, block_size);
    int32_t n = int32_t(huffman_read_u32(block + 4));
    // An empty payload needs no tree; any other needs at least one inner node.
    int min_symbols = out->payload_size > 0 ? 2 : 1;
    if (n < min_symbols || n > HUFFMAN_MAX_SYMBOLS)
        FATAL("Invalid symbol count %i in compressed block (expected %i to %i)", n, min_symbols,
              HUFFMAN_MAX_SYMBOLS);
    out->symbol_count = n;
    size_t table_end = HUFFMAN_HEADER_SIZE + size_t(HUFFMAN_SLOT_SIZE) * n;
    if (block_size < table_end)
        FATAL("Compressed block of %zu bytes too short for its %i-symbol table", block_size, n);
    out->stream = block + table_end;
    out->stream_size = block_size - table_end;
    // For an empty payload the symbols and tree stay unfilled, so callers must test payload_size
    // before using them.
    if (out->payload_size == 0) return;

    bool seen[HUFFMAN_MAX_SYMBOLS] = {};
    // 64 bits wide, so 256 counts of nearly 2^32 cannot wrap around to a sum that happens to equal
    // N.
    uint64_t total = 0;
    for (int i = 0; i < n; ++i) {
        const uint8_t* p = block + HUFFMAN_HEADER_SIZE + HUFFMAN_SLOT_SIZE * i;
        HuffmanSymbol s = {huffman_read_u32(p), p[4]};
        if (s.count == 0)
            FATAL("Broken symbol table in compressed block: zero count for byte value %i",
                  s.value);
        if (seen[s.value])
            FATAL("Broken symbol table in compressed block: byte value %i appears twice",
                  s.value);
        seen[s.value] = true;
        total += s.count;
        out->symbols[i] = s;
    }
    // This also bounds the sum below 2^31, which keeps code lengths within the limit derive_codes
    // asserts.
    if (total != out->payload_size)
        FATAL("Broken symbol table in compressed block: counts add up to %llu, payload size is "
              "%zu",
              (unsigned long long)total, out->payload_size);

    huffman_build_tree(out->symbols, n, &out->tree);
    uint64_t codes[HUFFMAN_MAX_SYMBOLS];
    int lengths[HUFFMAN_MAX_SYMBOLS] = {};
    derive_codes(out->tree, codes, lengths);
    // The exact stream length the table implies: counts 5, 2, 1 with lengths 1, 2, 2 need 5 + 4 +
    // 2 = 11 bits, so a 1-byte stream is refused.
    uint64_t bits = 0;
    for (int i = 0; i < n; ++i) bits += uint64_t(out->symbols[i].count) * lengths[out->symbols[i].value];
    if (bits > uint64_t(out->stream_size) * 8)
        FATAL("Compressed bit stream too short: %zu payload bytes need %llu bits, the block "
              "holds %llu",
              out->payload_size, (unsigned long long)bits,
              (unsigned long long)out->stream_size * 8);
}

void huffman_check_counts(const HuffmanBlock& block, const uint64_t decoded[HUFFMAN_MAX_SYMBOLS]) {
    // Values absent from the table keep an expected count of zero, so all 256 values can be
    // compared alike.
    uint64_t expected[HUFFMAN_MAX_SYMBOLS] = {};
    for (int k = 0; k < block.symbol_count; ++k) expected[block.symbols[k].value] = block.symbols[k].count;
    for (int v = 0; v < HUFFMAN_MAX_SYMBOLS; ++v) {
        if (decoded[v] != expected[v])
            FATAL("Compressed bit stream does not match its symbol table: byte value %i decoded "
                  "%llu times, expected %llu",
                  v, (unsigned long long)decoded[v], (unsigned long long)expected[v]);
    }
}

void huffman_stream_ended(size_t decoded, size_t payload_size) {
    FATAL("Compressed bit stream ends after %zu of %zu payload bytes", decoded, payload_size);
}

void huffman_decompress_tree(const uint8_t* block_bytes, size_t block_size, uint8_t* out) {
    HuffmanBlock block;
    huffman_open_block(block_bytes, block_size, &block);
    // An empty payload has no table or tree to check against (the header
    // alone was read), exactly as in the table decoder.
    if (block.payload_size == 0) return;
    const uint16_t* left = block.tree.left;
    const uint16_t* right = block.tree.right;
    const uint8_t* stream = block.stream;
    size_t total_bits = block.stream_size * 8;
    size_t bit = 0;
    uint64_t decoded[HUFFMAN_MAX_SYMBOLS] = {};
    for (size_t i = 0; i < block.payload_size; ++i) {
        // Every symbol starts again at the root, inner node 0, which is written as child number
        // 256.
        unsigned c = HUFFMAN_MAX_SYMBOLS;
        while (c >= HUFFMAN_MAX_SYMBOLS) {
            // Still needed after huffman_open_block's length check: that one assumes the table's
            // counts, while a damaged stream may hold more of the long codes and run out early.
            if (bit >= total_bits) huffman_stream_ended(i, block.payload_size);
            // Bit 10 of the stream, for instance, is in byte 1 and is shifted down by 5.
            unsigned b = (stream[bit >> 3] >> (7 - (bit & 7))) & 1;
            ++bit;
            c = b ? right[c - HUFFMAN_MAX_SYMBOLS] : left[c - HUFFMAN_MAX_SYMBOLS];
        }
        out[i] = uint8_t(c);
        decoded[c]++;
    }
    huffman_check_counts(block, decoded);
}
