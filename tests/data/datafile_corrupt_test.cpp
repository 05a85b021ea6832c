// Broken data files end in a clear fatal report with status 1: never a crash,
// a hang or a read past a buffer (the sanitizer build runs these too).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/death.h"
#include "data/datafile_fixture.h"
#include "util/data/datafile.h"
#include "util/data/huffman.h"

namespace {

// The length is given because the text contains zeros: built from the pointer alone, the string
// would stop after 18 characters. Those 18 and one zero make the 19 header bytes, followed by the
// major version 0 at offset 19 and the minor version 2 at offset 20.
const std::string FILE_PREFIX("Zentrolu Data File\0\0\2", 21);

// A data file around a hand-made payload.
std::string datafile_of(const std::string& payload) {
    // The buffer is sized for the worst case first, then cut to the size that huffman_compress
    // returns.
    std::vector<uint8_t> block(huffman_block_bound(payload.size()));
    block.resize(huffman_compress(reinterpret_cast<const uint8_t*>(payload.data()),
                                  payload.size(), block.data()));
    return FILE_PREFIX + std::string(block.begin(), block.end());
}

// The two lengths are separate arguments so that a test can make them contradict the strings. A
// chunk is a 7-byte tag, two 4-byte integers in the machine's own byte order, then name and data:
// 15 bytes before the name.
std::string chunk(const std::string& name, const std::string& data, int name_length,
                  int data_size) {
    std::string out("ZTLDFC\0", 7);
    out.append(reinterpret_cast<const char*>(&name_length), 4);
    out.append(reinterpret_cast<const char*>(&data_size), 4);
    return out + name + data;
}

std::string chunk(const std::string& name, const std::string& data) {
    return chunk(name, data, int(name.size()), int(data.size()));
}

}  // namespace

class DataFileCorruptDeathTest : public DataFileTest {
protected:
    // A valid data file of a few entries, as bytes.
    std::string valid_file() {
        data_mode = DATA_WRITE;
        std::string text;
        // The varying numbers give the compressor several different digits: i = 3 gives 111 % 101,
        // so "vertex 10;".
        for (int i = 0; i < 200; ++i) text += "vertex " + std::to_string(i * 37 % 101) + ";\n";
        add_data(text.data(), "data/common/shaders/a.vert", int(text.size()));
        add_data("\x89PNG\r\n\x1a\n", "data/images/b.png", 8);
        add_data("", "data/empty", 0);
        // Keeps what the writer prints out of the test's output; the capture has to be ended
        // before another one starts.
        testing::internal::CaptureStdout();
        write_datafile();
        testing::internal::GetCapturedStdout();
        data_clear_entries();
        // Callers get the bytes with no entries loaded and read mode on, which the read_datafile
        // calls in their child processes inherit.
        data_mode = DATA_READ;
        return read_file("data.ztl");
    }
};

TEST_F(DataFileCorruptDeathTest, HeaderFaults) {
    // The cuts follow the prefix: 10 bytes end inside the header, 19 leave no major version, 20 no
    // minor version, and 21 leave a compressed block of 0 bytes.
    std::string good = valid_file();
    struct Case {
        std::string bytes;
        const char* message;
    } cases[] = {
        {"", "Negative or zero file length: 0"},
        {good.substr(0, 10), "Failed to read header!"},
        {"Zentrolu Data Filf" + good.substr(18), "Unrecognized datafile header: Zentrolu Data Filf"},
        {good.substr(0, 19), "Failed to read major version!"},
        {good.substr(0, 20), "Failed to read minor version!"},
        {good.substr(0, 19) + '\1' + good.substr(20), "Expected datafile format 0.2, got 1.2\n"},
        {good.substr(0, 20) + '\3' + good.substr(21), "Expected datafile format 0.2, got 0.3\n"},
        {good.substr(0, 21), "Compressed block too short: 0 bytes"},
    };
    for (const Case& c : cases) {
        write_file("data.ztl", c.bytes);
        EXPECT_FATAL(read_datafile(), c.message);
    }
}

TEST_F(DataFileCorruptDeathTest, EveryTruncationIsFatal) {
    std::string good = valid_file();
    // The step grows with the length: 1 below 8 bytes, 2 at 8, 11 at 80. The header is thus cut at
    // nearly every byte and the long bit stream only here and there. The cut that drops just the
    // last byte is left out.
    for (size_t length = 0; length + 1 < good.size(); length += 1 + length / 8) {
        SCOPED_TRACE("length " + std::to_string(length));
        write_file("data.ztl", good.substr(0, length));
        EXPECT_EXIT(read_datafile(), ::testing::ExitedWithCode(1), "Error in file src/util/data/");
    }
}

TEST_F(DataFileCorruptDeathTest, BitFlipsAreFatal) {
    // Flips in every field the reader uses: header, versions, n, N, the
    // symbol counts and the bit stream. The magic and the stored block size
    // are not read; a symbol's byte value can turn into an unused one without
    // a trace, and the final byte holds padding, so those are left out.
    std::string good = valid_file();
    // Only the low byte of n is read, which is enough while there are fewer than 256 symbols; the
    // mask undoes a negative char.
    int n = good[21 + 4] & 0xff;
    size_t table = 21 + 16;
    std::vector<size_t> positions = {0, 7, 18, 19, 20, 21 + 4, 21 + 8, 21 + 10};
    // Table entries are 5 bytes long, and i % 4 picks one of the first four, so the fifth, the
    // symbol's value, is never hit. For i = 6 the position is table + 32.
    for (int i = 0; i < n; ++i) positions.push_back(table + 5 * i + (i % 4));
    for (size_t p = table + 5 * n; p + 1 < good.size(); p += 23) positions.push_back(p);
    for (size_t p : positions) {
        // One bit per byte, chosen by the position: byte 18 has bit 2 flipped, byte 25 bit 1.
        for (int bit : {int(p % 8)}) {
            SCOPED_TRACE("byte " + std::to_string(p) + " bit " + std::to_string(bit));
            std::string bad = good;
            bad[p] = char(bad[p] ^ (1 << bit));
            write_file("data.ztl", bad);
            EXPECT_EXIT(read_datafile(), ::testing::ExitedWithCode(1), "Error in file src/util/data/");
        }
    }
}

TEST_F(DataFileCorruptDeathTest, ChunksMustLieInsideThePayload) {
    // A good chunk in front shows that the report counts what was read before the damage. Lengths
    // are checked for sign as well as sum: a name length of 6 with a data size of -2 adds up to 4,
    // which would fit in the 8 bytes left.
    std::string first = chunk("data/a", "aaaa");
    struct Case {
        const char* label;
        std::string payload;
        const char* message;
    } cases[] = {
        {"data past the end", first + chunk("data/b", "bb", 6, 3),
         "Malformed chunk 1 in data file: name length 6, data size 3, 8 bytes left.\nRead 1 "
         "chunks, 0.0 MB before this\n"},
        {"name past the end", first + chunk("data/b", "", 7, 0),
         "Malformed chunk 1 in data file: name length 7, data size 0, 6 bytes left."},
        {"negative data size", first + chunk("data/b", "bb", 6, -2),
         "Malformed chunk 1 in data file: name length 6, data size -2"},
        {"negative name length", chunk("data/b", "bb", -6, 2),
         "Malformed chunk 0 in data file: name length -6, data size 2"},
        {"header cut off", first + std::string("ZTLDFC\0\1\0", 9),
         "Chunk 1 of data file cut off after 9 bytes.\nRead 1 chunks"},
        {"tag cut off", first + "ZTL", "Unrecognized chunk header: ZTL. \nRead 1 chunks, 0.0 MB before this\n"},
        {"wrong tag", first + chunk("x", "y").replace(0, 6, "ZTLDFX"),
         "Unrecognized chunk header: ZTLDFX. \nRead 1 chunks"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        write_file("data.ztl", datafile_of(c.payload));
        // This test never calls valid_file, so it has to turn read mode on itself.
        data_mode = DATA_READ;
        EXPECT_FATAL(read_datafile(), c.message);
    }
    // The same payload without the damage reads fine.
    write_file("data.ztl", datafile_of(first + chunk("data/b", "bb")));
    // Read in the test's own process this time, so that the entries are there to be counted.
    read_datafile();
    EXPECT_EQ(data_entry_count(), 2);
}
