// Internal state of the file-access layer, shared by its access and packing
// halves (datafile.cpp, datafile_pack.cpp).
#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "util/data/datafile.h"

struct DataFileState {
    std::vector<DataEntry> entries;                        // insertion order
    std::unordered_map<std::string, size_t> first_index;  // name -> first entry
    int used_count = 0;                                    // entries with `used`
    // Loose and write mode: requested name -> the file on disk that
    // differs from it only in case (data_match_file_case).
    std::unordered_map<std::string, std::string> disk_names;
    void (*access_hook)() = nullptr;
    std::vector<std::string>* read_log = nullptr;  // see set_data_read_log
    std::map<std::string, FileStamp> files_read;     // see data_files_read
};

DataFileState& data_state();

// Appends an entry (not used) holding copies of the name and of `size` bytes;
// the two messages are the fatal reports when either copy cannot be allocated.
void data_append_entry(const char* name, size_t name_length, const void* bytes, int size,
                       const char* name_failure, const char* data_failure);
