// Reading and writing the packed data file.
//
// File layout (integers little-endian): the 19-byte header text
// "Zentrolu Data File" with its terminator, major version 0, minor version 2,
// then one Huffman block (huffman.h) whose payload is a run of chunks, one per
// entry in list order:
//   "ZTLDFC\0", 32-bit name length L, 32-bit data size S, L name bytes,
//   S data bytes.
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "platform/clock.h"
#include "platform/program_path.h"
#include "platform/temp_files.h"
#include "util/data/datafile.h"
#include "util/data/datafile_state.h"
#include "util/data/huffman.h"
#include "util/util/fatal.h"
#include "util/util/work_beside.h"

namespace {

// Converts between the list of entries and one compressed file. Reading picks the first place that
// holds the file, loads it whole, checks its prefix, decompresses the block and cuts the payload
// into chunks, each of which becomes an entry. Writing goes the other way: the chunks are gathered
// in a temporary file, compressed in memory and written behind the prefix. Reading appends to the
// entries already there, so a caller that wants one file's contents alone must clear them first.
// Problems with the file's contents end in a fatal error, not in a return value.
const char DATAFILE_NAME[] = "data.ztl";
const char HEADER_TEXT[] = "Zentrolu Data File";  // 19 bytes with its terminator
const char CHUNK_TAG[] = "ZTLDFC";                // 7 bytes with its terminator
enum {
    HEADER_SIZE = 19,
    VERSION_MAJOR = 0,
    VERSION_MINOR = 2,
    FILE_PREFIX_SIZE = 21,  // header text and the two version bytes
    // The 7-byte tag and two 4-byte integers: 7 + 4 + 4.
    CHUNK_HEADER_SIZE = 15,
};
const double MEGABYTE = 1048576.0;

int32_t read_i32(const uint8_t* p) {
    // Built byte by byte, so neither the alignment of `p` nor the byte order of the machine
    // matters: 2C 01 00 00 gives 300. Each byte is widened to unsigned before the shift, because a
    // high top byte would not fit a signed int.
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                   uint32_t(p[3]) << 24);
}

// One report line on standard output, after the timestamp.
void report_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
void report_line(const char* format, ...) {
    platform_print_timestamp();
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
}

bool write_i32(FILE* fp, int32_t value) {
    // Shifting the unsigned form keeps the bytes well defined for any value and mirrors read_i32.
    uint32_t v = uint32_t(value);
    uint8_t bytes[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    return fwrite(bytes, 1, 4, fp) == 4;
}

}  // namespace

// Splits the decompressed payload into entries. Every chunk must lie wholly
// inside the payload.
void read_datafile_payload(const uint8_t* payload, size_t length) {
    size_t offset = 0;
    int chunks = 0;
    double data_bytes = 0;
    while (offset < length) {
        size_t left = length - offset;
        // The tag compared as a zero-terminated string; a payload that ends
        // inside the tag shows what is there.
        char tag[8] = {};
        memcpy(tag, payload + offset, left < 7 ? left : 7);
        // The seventh byte is compared too: if it is not zero, the string is longer than the tag
        // and does not match.
        if (left < 7 || strcmp(tag, CHUNK_TAG) != 0)
            FATAL("Unrecognized chunk header: %s. \nRead %i chunks, %.1f MB before this\n", tag,
                  chunks, data_bytes / MEGABYTE);
        if (left < CHUNK_HEADER_SIZE)
            FATAL("Chunk %i of data file cut off after %zu bytes.\nRead %i chunks, %.1f MB before "
                  "this\n",
                  chunks, left, chunks, data_bytes / MEGABYTE);
        int32_t name_length = read_i32(payload + offset + 7);
        int32_t size = read_i32(payload + offset + 11);
        // The signs are tested first, as a negative length would turn into a huge unsigned one.
        // The sum is taken in 64 bits so that it cannot wrap, and the check above keeps the
        // subtraction from going below zero. With 40 bytes left, 25 follow the chunk header: a
        // name of 10 and data of 15 just fit, data of 16 is fatal.
        if (name_length < 0 || size < 0 ||
            uint64_t(name_length) + uint64_t(size) > left - CHUNK_HEADER_SIZE)
            FATAL("Malformed chunk %i in data file: name length %i, data size %i, %zu bytes "
                  "left.\nRead %i chunks, %.1f MB before this\n",
                  chunks, name_length, size, left - CHUNK_HEADER_SIZE, chunks,
                  data_bytes / MEGABYTE);
        const uint8_t* name = payload + offset + CHUNK_HEADER_SIZE;
        data_append_entry(reinterpret_cast<const char*>(name), size_t(name_length),
                          name + name_length, size,
                          "Failed to allocate memory for filename string!",
                          "Failed to allocate memory for data chunk!");
        // Moves on by at least the 15 header bytes, so the loop ends even when name and data are
        // both empty. The bounds check keeps the offset from passing the length.
        offset += CHUNK_HEADER_SIZE + size_t(name_length) + size_t(size);
        chunks++;
        data_bytes += size;
    }
}

void read_datafile() {
    if (data_mode != DATA_READ) return;
    std::error_code error;
    // The overload with an error code does not throw for a failed look-up; a failure is passed on
    // as an empty path, which datafile_places takes as unknown.
    std::filesystem::path working_folder = std::filesystem::current_path(error);
    read_datafile_first_found(datafile_places(error ? std::string() : working_folder.string(),
                                              platform_program_path(),
                                              PLUVOS_DATA_FROM_PROGRAM));
}

struct DataFileReading {
    // The function is handed over as the record is constructed, so creating the record is what
    // sets the reading going.
    WorkBeside work{read_datafile};
};

DataFileReading* read_datafile_start() {
    // Null stands for nothing to wait for. read_datafile_finish accepts it, so the two calls can
    // be paired without asking for the mode.
    if (data_mode != DATA_READ) return nullptr;
    return new DataFileReading;
}

void read_datafile_finish(DataFileReading* reading) {
    if (reading == nullptr) return;
    // Takes ownership before waiting, so the record is deleted even if the wait ends in an
    // exception. The pointer is dead afterwards: finish each reading once.
    std::unique_ptr<DataFileReading> done(reading);
    done->work.wait();
}

void write_datafile() {
    // The bare name puts the file in the working folder, which is the first place read mode looks.
    if (data_mode == DATA_WRITE) write_datafile_to(DATAFILE_NAME);
}

std::vector<DataFilePlace> datafile_places(const std::string& working_folder,
                                           const std::string& program_path,
                                           const std::string& data_from_program) {
    namespace fs = std::filesystem;
    std::vector<DataFilePlace> places;
    std::vector<fs::path> folders;  // normalized, to leave out repeats
    // A folder's path without "." and ".." steps or a trailing separator.
    auto normalize = [](const fs::path& folder) {
        fs::path normal = folder.lexically_normal();
        // Normalizing "/a/b/" leaves the trailing separator, and with it an empty file name; the
        // parent path is then "/a/b". Without this step the two spellings would compare unequal
        // and one folder would be listed twice. The root has no file name either, but is its own
        // parent and stays as it is.
        return normal.has_filename() ? normal : normal.parent_path();
    };
    auto add = [&](const fs::path& folder, const std::string& path, const char* where) {
        fs::path normal = normalize(folder);
        // An unknown folder comes out empty. It is neither compared nor remembered, so it cannot
        // hide a later place.
        if (!normal.empty()) {
            for (const fs::path& seen : folders)
                if (seen == normal) return;
            folders.push_back(normal);
        }
        DataFilePlace place;
        place.path = path;
        place.shown = normal.empty() ? path : (normal / DATAFILE_NAME).string();
        place.where = where;
        places.push_back(place);
    };
    // The path to open is the bare name even when the folder is known; the folder serves for the
    // message and for finding repeats.
    add(working_folder.empty() ? fs::path() : fs::path(working_folder), DATAFILE_NAME,
        "the working folder");
    // A relative program path counts as unknown, leaving the working folder as the only place.
    if (!program_path.empty() && fs::path(program_path).is_absolute()) {
        fs::path program_folder = normalize(fs::path(program_path).parent_path());
        add(program_folder, (program_folder / DATAFILE_NAME).string(), "beside the program");
        // Purely a matter of text, without looking at the disk: a program at "/usr/bin/pluvos"
        // with "../share/games/pluvos" gives "/usr/share/games/pluvos". Symbolic links are not
        // resolved.
        fs::path installed = normalize(program_folder / data_from_program);
        add(installed, (installed / DATAFILE_NAME).string(), "the installed data folder");
    }
    return places;
}

void read_datafile_first_found(const std::vector<DataFilePlace>& places) {
    for (const DataFilePlace& place : places) {
        std::error_code error;
        std::filesystem::file_status status = std::filesystem::status(place.path, error);
        // A place whose status cannot be read is passed over like one without the file.
        if (!error && std::filesystem::exists(status) && !std::filesystem::is_directory(status)) {
            // The first file found settles the search: if it proves damaged, that is fatal and
            // later places are not tried.
            read_datafile_from(place.path.c_str());
            return;
        }
    }
    std::string looked = "Looked in:\n";
    for (const DataFilePlace& place : places)
        looked += "  " + place.shown + " (" + place.where + ")\n";
    FATAL("Failed to open data file %s for reading.\n%s", DATAFILE_NAME, looked.c_str());
}

void read_datafile_from(const char* path) {
    FILE* fp = fopen(path, "rb");
    if (!fp) FATAL("Failed to open data file %s for reading.\n", path);
    // Starting at -1 sends a failed seek into the same error as an empty file.
    long file_size = -1;
    if (fseek(fp, 0, SEEK_END) == 0) file_size = ftell(fp);
    if (file_size <= 0) FATAL("Negative or zero file length: %i", int(file_size));
    if (file_size > long(INT_MAX)) FATAL("Data file %s too large: %li bytes", path, file_size);
    rewind(fp);
    // Not zeroed first: every byte is read into it (10 MB the start-up
    // need not clear).
    const size_t size = static_cast<size_t>(file_size);
    std::unique_ptr<uint8_t[]> file(new uint8_t[size]);
    size_t got = fread(file.get(), 1, size, fp);
    fclose(fp);
    if (got != size) FATAL("Failed to read %i bytes from %s.", int(size), path);
    read_datafile_bytes(file.get(), size, path);
}

void read_datafile_bytes(const uint8_t* file, size_t file_size, const char* path) {
    // A file cut short in its prefix fails where a stream read would.
    char header[HEADER_SIZE + 1] = {};
    if (file_size < HEADER_SIZE) FATAL("Failed to read header!");
    // The extra zeroed byte ends the string even if the file's 19 bytes contain no zero, so the
    // comparison and the message stay inside the array.
    memcpy(header, file, HEADER_SIZE);
    if (strcmp(header, HEADER_TEXT) != 0) FATAL("Unrecognized datafile header: %s", header);
    if (file_size < HEADER_SIZE + 1) FATAL("Failed to read major version!");
    int major = file[HEADER_SIZE];
    if (file_size < HEADER_SIZE + 2) FATAL("Failed to read minor version!");
    int minor = file[HEADER_SIZE + 1];
    // Both numbers must match exactly; an older minor version is refused just like a newer one.
    if (major != VERSION_MAJOR || minor != VERSION_MINOR)
        FATAL("Expected datafile format %i.%i, got %i.%i\n", VERSION_MAJOR, VERSION_MINOR, major,
              minor);
    if (file_size > size_t(INT_MAX)) FATAL("Data file %s too large: %zu bytes", path, file_size);

    const uint8_t* block = file + FILE_PREFIX_SIZE;
    // Cannot wrap, as the checks above require all 21 prefix bytes; a file of just those leaves a
    // block of size 0.
    size_t block_size = file_size - FILE_PREFIX_SIZE;
    size_t payload_size = huffman_payload_size(block, block_size);
    // Every byte is decoded into it (or the decoder ends the run), so it is
    // not zeroed first.
    std::unique_ptr<uint8_t[]> payload(new uint8_t[payload_size > 0 ? payload_size : 1]);
    huffman_decompress(block, block_size, payload.get());
    if (payload_size >= 1) read_datafile_payload(payload.get(), payload_size);
}

void write_datafile_to(const char* path) {
    report_line("Writing datafile %s:\n", path);
    FILE* tmp = platform_temp_file_open(nullptr);  // recorded for removal
    if (!tmp) FATAL("Failed to create tmpfile()");
    for (const DataEntry& entry : data_entries()) {
        report_line("..file: %s, %i bytes\n", entry.name.c_str(), entry.size);
        // sizeof counts the terminator, so the tag takes the 7 bytes the reader expects. The name
        // below is written without one, its length being stored: an 8-byte name with 100 data
        // bytes makes a chunk of 15 + 8 + 100 = 123.
        if (fwrite(CHUNK_TAG, 1, sizeof(CHUNK_TAG), tmp) != sizeof(CHUNK_TAG))
            FATAL("Failed to write chunk header!");
        if (!write_i32(tmp, int32_t(entry.name.size()))) FATAL("Failed to write fname_length!");
        if (!write_i32(tmp, entry.size)) FATAL("Failed to write chunk size!");
        if (fwrite(entry.name.data(), 1, entry.name.size(), tmp) != entry.name.size())
            FATAL("Failed to write filename!");
        if (entry.size > 0 && fwrite(entry.data.data(), 1, size_t(entry.size), tmp) != size_t(entry.size))
            FATAL("Failed to write chunk!");
    }

    long payload_size = -1;
    if (fseek(tmp, 0, SEEK_END) == 0) payload_size = ftell(tmp);
    // An empty collection ends here too, so a data file without entries is never written.
    if (payload_size <= 0) FATAL("Negative or zero file length: %i", int(payload_size));
    if (payload_size > long(INT_MAX))
        FATAL("Data file payload too large: %li bytes", payload_size);
    rewind(tmp);
    uint8_t* payload = static_cast<uint8_t*>(malloc(size_t(payload_size)));
    if (!payload || fread(payload, 1, size_t(payload_size), tmp) != size_t(payload_size))
        FATAL("Failed to read %i bytes from %s.", int(payload_size), path);
    fclose(tmp);

    // The compressed size is not known yet, so the buffer takes the bound for this payload size;
    // huffman_compress then returns the number of bytes to write.
    uint8_t* block = static_cast<uint8_t*>(malloc(huffman_block_bound(size_t(payload_size))));
    if (!block) FATAL("Failed to allocate memory for data buffer loading %s!", path);
    size_t block_size = huffman_compress(payload, size_t(payload_size), block);

    // Opening with "wb" empties an existing file. It happens only once the whole block is ready,
    // so a failure in gathering or compressing leaves the previous data file as it was.
    FILE* out = fopen(path, "wb");
    if (!out) FATAL("Failed to open data file %s for writing. Gimme permissions, bitch!\n", path);
    if (fwrite(HEADER_TEXT, 1, HEADER_SIZE, out) != HEADER_SIZE) FATAL("Failed to write header!");
    if (fputc(VERSION_MAJOR, out) == EOF) FATAL("Failed to write major version!");
    if (fputc(VERSION_MINOR, out) == EOF) FATAL("Failed to write minor version!");
    // A failed close means buffered contents never reached the disk.
    if (fwrite(block, 1, block_size, out) != block_size || fclose(out) != 0)
        FATAL("Failed to write file contents!");
    free(payload);
    free(block);

    int payload_bytes = int(payload_size);
    int block_bytes = int(block_size);
    report_line("Done writing datafile \"%s\" of %.1fMB!\n", path, block_bytes / MEGABYTE);
    report_line(" ..original file size:  %9i bytes\n", payload_bytes);
    report_line(" ..compressed file size:%9i bytes\n", block_bytes);
    report_line(" ..lost in compression: %9i bytes\n", payload_bytes - block_bytes);
    // A payload of 1000 bytes and a block of 600 give 400 lost and a rate of 40.00 %; both turn
    // negative if the block is the larger. The payload is at least 1 byte here, so the division is
    // defined, and the 21 prefix bytes are not counted.
    report_line(" ..compression rate:      %7.2f %%\n",
                (payload_bytes - block_bytes) * 100.0 / payload_bytes);
}
