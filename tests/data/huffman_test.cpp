// The Huffman block: round trips, the table decoder against the tree walk,
// and blocks whose header, table or stream lie.
#include "util/data/huffman.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/death.h"
#include "data/payloads.h"

namespace {

// Allocates the worst-case size first, because the compressor writes straight into the buffer,
// then cuts the block to the length it returned.
std::vector<uint8_t> compress(const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> block(huffman_block_bound(payload.size()));
    block.resize(huffman_compress(payload.data(), payload.size(), block.data()));
    return block;
}

// The output size comes from the block's own header. For a damaged block the fatal error may
// therefore come from huffman_payload_size, before the decoder runs; the tests accept either.
std::vector<uint8_t> decompress_table(const std::vector<uint8_t>& block) {
    std::vector<uint8_t> out(huffman_payload_size(block.data(), block.size()));
    huffman_decompress(block.data(), block.size(), out.data());
    return out;
}

std::vector<uint8_t> decompress_tree(const std::vector<uint8_t>& block) {
    std::vector<uint8_t> out(huffman_payload_size(block.data(), block.size()));
    huffman_decompress_tree(block.data(), block.size(), out.data());
    return out;
}

// memcpy is used because table entries are 5 bytes long, so most counts sit at unaligned offsets.
// The fields used by the tests are the symbol count at 4, payload size at 8, block size at 12 and
// the table from 16.
uint32_t u32_at(const std::vector<uint8_t>& block, size_t offset) {
    uint32_t v;
    memcpy(&v, block.data() + offset, 4);
    return v;
}

void put_u32(std::vector<uint8_t>* block, size_t offset, uint32_t v) {
    memcpy(block->data() + offset, &v, 4);
}

struct RoundTripCase {
    const char* label;
    std::vector<uint8_t> payload;
};

std::vector<RoundTripCase> round_trip_cases() {
    std::vector<uint8_t> all_values(256 * 3);
    // 7 and 256 share no factor, so i * 7 runs through all 256 byte values before repeating. 768
    // bytes hold each value exactly three times, which gives equal counts.
    for (size_t i = 0; i < all_values.size(); ++i) all_values[i] = uint8_t(i * 7);
    std::string text =
        "uniform sampler2D tex;\nvarying vec2 uv;\nvoid main() {\n"
        "    gl_FragColor = texture2D(tex, uv) * vec4(0.5, 0.25, 1.0, 1.0);\n}\n";
    // With two values each code is one bit long however uneven the counts are, so this payload
    // shrinks to about an eighth.
    std::vector<uint8_t> mostly_one(100000, 'a');
    mostly_one[50000] = 'b';
    return {
        {"two bytes", {0, 255}},
        {"all byte values", all_values},
        {"text", std::vector<uint8_t>(text.begin(), text.end())},
        {"one value and one outlier", mostly_one},
        {"uniform random", random_payload(70001, 256, 1.0, 1)},
        {"skewed random", random_payload(50000, 200, 0.9, 2)},
        {"fibonacci, 20-bit codes", fibonacci_payload(21, 3)},
    };
}

}  // namespace

TEST(Huffman, RoundTripsThroughBothDecoders) {
    for (const RoundTripCase& c : round_trip_cases()) {
        SCOPED_TRACE(c.label);
        std::vector<uint8_t> block = compress(c.payload);
        ASSERT_EQ(memcmp(block.data(), "HUFF", 4), 0);
        EXPECT_EQ(u32_at(block, 8), c.payload.size());
        EXPECT_EQ(u32_at(block, 12), block.size());
        // compress() allocates only the bound, so a larger block would already have been written
        // past the end of its buffer.
        EXPECT_LE(block.size(), huffman_block_bound(c.payload.size()));
        // Each decoder is compared with the payload and not just with the other, so a mistake
        // common to both would still show.
        EXPECT_EQ(decompress_tree(block), c.payload);
        EXPECT_EQ(decompress_table(block), c.payload);
    }
}

TEST(Huffman, SymbolTableIsSortedByCountLargestFirst) {
    std::vector<uint8_t> payload = {'c', 'a', 'b', 'b', 'c', 'c', 'd', 'd', 'd', 'd'};
    std::vector<uint8_t> block = compress(payload);
    // ASSERT, because the loop below reads four table entries.
    ASSERT_EQ(u32_at(block, 4), 4u);
    const uint8_t expected_values[] = {'d', 'c', 'b', 'a'};
    const uint32_t expected_counts[] = {4, 3, 2, 1};
    for (int i = 0; i < 4; ++i) {
        // An entry is a 4-byte count followed by its 1-byte value. Entry 2 starts at 16 + 10 = 26,
        // so its value is at 30.
        EXPECT_EQ(u32_at(block, 16 + 5 * i), expected_counts[i]);
        EXPECT_EQ(block[16 + 5 * i + 4], expected_values[i]);
    }
    // 4 + 3 codes of 1 and 2 bits, 2 + 1 of 3 bits: 19 bits, so the stream is
    // 2 full bytes and the byte being filled.
    EXPECT_EQ(block.size(), 16u + 5 * 4 + 3);
}

TEST(Huffman, StreamEndingOnAByteBoundaryKeepsOneMoreZeroByte) {
    // Two symbols, one bit each: 16 bits fill exactly two bytes.
    std::vector<uint8_t> payload = {1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2};
    std::vector<uint8_t> block = compress(payload);
    // Two table entries take 10 bytes. The stream length is bits / 8 + 1, here 16 / 8 + 1 = 3, the
    // same rule that gives 3 bytes for the 19 bits of the test above.
    ASSERT_EQ(block.size(), 16u + 10 + 3);
    EXPECT_EQ(block.back(), 0);
    EXPECT_EQ(decompress_table(block), payload);
}

TEST(Huffman, CodesLongerThan32BitsRoundTrip) {
    // 34 Fibonacci-counted values (about 15 million bytes) give 33-bit codes.
    std::vector<uint8_t> payload = fibonacci_payload(34, 4);
    std::vector<uint8_t> block = compress(payload);
    EXPECT_EQ(decompress_table(block), payload);
    EXPECT_EQ(decompress_tree(block), payload);
}

TEST(Huffman, TableDecoderMatchesTreeWalkOnRandomInputs) {
    // The fixed seed makes a failing round repeatable under the number shown by the trace.
    std::mt19937 rng(77);
    for (int round = 0; round < 40; ++round) {
        size_t size = 1 + rng() % 20000;
        // The remainder is 0 to 254, so the alphabet has 2 to 256 values. The skew below runs from
        // 0.5 to 0.9995.
        int alphabet = 2 + int(rng() % 255);
        double skew = 0.5 + (rng() % 1000) / 2000.0;
        std::vector<uint8_t> payload = random_payload(size, alphabet, skew, rng());
        // A payload of one repeated value would give a one-symbol table, which the format does not
        // allow. One different byte is appended, and the cast wraps 255 to 0. A payload of size 1
        // always needs this.
        if (std::count(payload.begin(), payload.end(), payload[0]) == long(payload.size()))
            payload.push_back(uint8_t(payload[0] + 1));
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<uint8_t> block = compress(payload);
        std::vector<uint8_t> tree = decompress_tree(block);
        // The tree walk is checked against the payload first, so a failure on the next line points
        // at the table decoder.
        ASSERT_EQ(tree, payload);
        ASSERT_EQ(decompress_table(block), tree);
    }
}

namespace {

// A valid block of a small text, to be damaged by the cases below.
std::vector<uint8_t> sample_block() {
    // The expected messages below depend on this text: it has 60 bytes and 19 different values.
    // Changing it means changing the 60, 61 and 19 in them.
    std::string text = "ZTLDFC some text for the coder, some more text for the coder";
    return compress(std::vector<uint8_t>(text.begin(), text.end()));
}

// damage is a plain function pointer, so the lambdas in the table must not capture anything.
// message is the text expected from both decoders.
struct BrokenBlockCase {
    const char* label;
    void (*damage)(std::vector<uint8_t>* block);
    const char* message;
};

// Each case breaks one thing in a valid block. 0xfffffff0 read as a signed number is -16, and
// raising the first count by one turns the sum 60 into 61. A table of 19 entries ends at 16 + 95 =
// 111, so that case keeps 110 bytes. The resized blocks keep their old block size at offset 12 and
// still expect the message about the table or the stream. The changed payload sizes no longer
// match the counts either, so the size must be checked first.
const BrokenBlockCase broken_block_cases[] = {
    {"shorter than its header", [](std::vector<uint8_t>* b) { b->resize(15); },
     "Compressed block too short: 15 bytes"},
    {"negative payload size", [](std::vector<uint8_t>* b) { put_u32(b, 8, 0xfffffff0u); },
     "Invalid payload size in compressed block: -16"},
    {"payload larger than the stream can hold",
     [](std::vector<uint8_t>* b) { put_u32(b, 8, 0x7fffffffu); },
     "Invalid payload size in compressed block: 2147483647"},
    {"no symbols", [](std::vector<uint8_t>* b) { put_u32(b, 4, 0); },
     "Invalid symbol count 0 in compressed block (expected 2 to 256)"},
    {"one symbol", [](std::vector<uint8_t>* b) { put_u32(b, 4, 1); },
     "Invalid symbol count 1 in compressed block (expected 2 to 256)"},
    {"257 symbols", [](std::vector<uint8_t>* b) { put_u32(b, 4, 257); },
     "Invalid symbol count 257 in compressed block (expected 2 to 256)"},
    {"table cut off",
     [](std::vector<uint8_t>* b) { b->resize(16 + 5 * u32_at(*b, 4) - 1); },
     "too short for its 19-symbol table"},
    {"zero count", [](std::vector<uint8_t>* b) { put_u32(b, 16 + 5 * 3, 0); },
     "Broken symbol table in compressed block: zero count for byte value"},
    {"duplicate value", [](std::vector<uint8_t>* b) { (*b)[16 + 5 * 2 + 4] = (*b)[16 + 4]; },
     "appears twice"},
    {"counts not adding up", [](std::vector<uint8_t>* b) { put_u32(b, 16, u32_at(*b, 16) + 1); },
     "Broken symbol table in compressed block: counts add up to 61, payload size is 60"},
    {"stream too short for the table's counts",
     [](std::vector<uint8_t>* b) { b->resize(b->size() - 4); },
     "Compressed bit stream too short: 60 payload bytes need"},
};

}  // namespace

TEST(HuffmanDeathTest, BrokenBlocksAreFatalInBothDecoders) {
    for (const BrokenBlockCase& c : broken_block_cases) {
        SCOPED_TRACE(c.label);
        // A fresh block for every case, since damage changes it in place and must not add to
        // earlier damage.
        std::vector<uint8_t> block = sample_block();
        ASSERT_EQ(u32_at(block, 4), 19u);
        c.damage(&block);
        EXPECT_FATAL(decompress_table(block), c.message);
        EXPECT_FATAL(decompress_tree(block), c.message);
    }
}

TEST(HuffmanDeathTest, DamagedBitStreamIsFatalNeverOverrun) {
    // A single-bit flip in each byte of the stream (padding excepted) decodes
    // to bytes that disagree with the symbol table or runs out of bits; the
    // decoders never read past the block (sanitizer builds check that).
    std::vector<uint8_t> original = sample_block();
    // The stream follows the 16-byte header and 19 entries of 5 bytes, so it starts at offset 111.
    size_t stream_start = 16 + 5 * 19;
    size_t last_full_byte = original.size() - 2;  // the final byte holds padding
    for (size_t byte = stream_start; byte <= last_full_byte; ++byte) {
        // One bit is tried per byte, and its position moves along with the offset, so neighbouring
        // bytes are hit at different places. More bits can be added to this list.
        for (int bit : {int(byte % 8)}) {
            std::vector<uint8_t> block = original;
            block[byte] ^= uint8_t(1 << bit);
            SCOPED_TRACE("byte " + std::to_string(byte) + " bit " + std::to_string(bit));
            // Only the common beginning of the message is expected, because a flip may show up as
            // a shortage of bits or as decoded bytes that contradict the table.
            EXPECT_FATAL(decompress_table(block), "Compressed bit stream ");
            EXPECT_FATAL(decompress_tree(block), "Compressed bit stream ");
        }
    }
}

// A block of an empty payload is its header alone: whatever its symbol count
// and the bytes after it, both decoders give no bytes. (Fuzzing found the
// tree walk checking the counts of a table it had never read.)
TEST(Huffman, EmptyPayloadDecodesToNothingInBothDecoders) {
    // 1 is a count that a non-empty block is rejected for, and 256 is the largest one allowed.
    for (uint32_t symbols : {1u, 49u, 256u}) {
        // Filled with zeros, so the payload size at offset 8 is 0 without being set. The junk
        // written below starts at 16 and leaves the header alone.
        std::vector<uint8_t> block(16 + 5 * symbols, 0);
        memcpy(block.data(), "HUFF", 4);
        put_u32(&block, 4, symbols);
        put_u32(&block, 12, uint32_t(block.size()));
        for (size_t i = 16; i < block.size(); i++) block[i] = uint8_t(i * 37);
        EXPECT_TRUE(decompress_table(block).empty()) << symbols;
        EXPECT_TRUE(decompress_tree(block).empty()) << symbols;
    }
}
