// Shared parts of the fuzz targets.
//
// A rejected input ends with the program's fatal report; in a fuzz run the
// report's hook throws FuzzRejected instead of ending the process, and each
// target catches it around one input. What remains to be found is what the
// fuzzer reports by itself: crashes, hangs, sanitizer findings and runaway
// memory. Records are held by owners that unwind (unique_ptr, vectors), so a
// rejection leaks nothing.
//
// Seeds: run a target with PLUVOS_FUZZ_SEEDS=DIR in the environment and it
// writes its seed inputs (made from the project's fixtures and production
// sources) into DIR and exits, instead of fuzzing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct FuzzRejected {};

// Installs the throwing fatal hook. Call at the start of every input.
void fuzz_setup();

// A read-only stdio stream over `size` bytes (fclose it).
FILE* fuzz_memory_file(const uint8_t* data, size_t size);

// The seed folder when seeds are to be written, else empty.
std::string fuzz_seed_dir();
// Writes one seed file into the seed folder.
void fuzz_write_seed(const std::string& name, const void* data, size_t size);
// The bytes of a file, or an empty list when it cannot be read.
std::vector<uint8_t> fuzz_read_file(const std::string& path);
// A file of the repository, by path relative to its root.
std::string fuzz_source_path(const char* relative);

// The data file's payload framing: "ZTLDFC\0", 32-bit name length, 32-bit
// size, name, data (little-endian), appended to `out`.
void fuzz_append_chunk(std::vector<uint8_t>* out, const std::string& name, const void* data,
                       size_t size);
