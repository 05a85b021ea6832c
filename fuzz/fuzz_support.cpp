// Shared parts of the fuzz targets: the throwing fatal hook, memory streams
// and seed files.
#include "fuzz_support.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "util/util/fatal.h"

namespace {

// Both report strings are dropped. The exception is the only way out, so the code that raised the
// fatal error never resumes.
[[noreturn]] void reject(const char*, const char*) { throw FuzzRejected(); }

}  // namespace

void fuzz_setup() { set_fatal_hook(reject); }

FILE* fuzz_memory_file(const uint8_t* data, size_t size) {
    // fmemopen does not accept an empty buffer on every C library; an empty
    // input is an empty temporary stream.
    if (size == 0) return tmpfile();
    // The cast only satisfies fmemopen's signature, since "rb" never writes. The stream reads the
    // caller's buffer in place, so the buffer must outlive it.
    return fmemopen(const_cast<uint8_t*>(data), size, "rb");
}

std::string fuzz_seed_dir() {
    const char* dir = getenv("PLUVOS_FUZZ_SEEDS");
    // An unset variable and an empty one both give "", which callers take as a normal fuzz run.
    return dir ? dir : "";
}

void fuzz_write_seed(const std::string& name, const void* data, size_t size) {
    const std::string dir = fuzz_seed_dir();
    // The result is ignored because the folder may already exist; if it cannot be created, the
    // fopen below fails and reports it.
    mkdir(dir.c_str(), 0755);
    const std::string path = dir + "/" + name;
    FILE* fp = fopen(path.c_str(), "wb");
    if (!fp || fwrite(data, 1, size, fp) != size) {
        fprintf(stderr, "cannot write seed %s\n", path.c_str());
        exit(1);
    }
    fclose(fp);
}

std::vector<uint8_t> fuzz_read_file(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* fp = fopen(path.c_str(), "rb");
    if (!fp) return bytes;
    uint8_t buffer[65536];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), fp)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
    fclose(fp);
    return bytes;
}

std::string fuzz_source_path(const char* relative) {
    return std::string(PLUVOS_SOURCE_DIR) + "/" + relative;
}

void fuzz_append_chunk(std::vector<uint8_t>* out, const std::string& name, const void* data,
                       size_t size) {
    // Six letters and the literal's terminating zero fill the seven bytes.
    static const char tag[7] = "ZTLDFC";
    out->insert(out->end(), tag, tag + 7);
    // Low byte first: a size of 300 (0x12C) is written as 2C 01 00 00.
    for (uint32_t v : {uint32_t(name.size()), uint32_t(size)})
        for (int k = 0; k < 4; k++) out->push_back(uint8_t(v >> (8 * k)));
    out->insert(out->end(), name.begin(), name.end());
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}
