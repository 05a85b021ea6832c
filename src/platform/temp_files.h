// Unique temporary files, removed when the process exits.
//
// Files are made with mkstemp in the system's temporary folder (TMPDIR, else
// /tmp), so their names cannot be predicted or raced. Each name is recorded
// the moment the file exists; platform_remove_temp_files deletes them all, and
// it also runs from an exit handler, so fatal exits leave nothing behind.
#pragma once

#include <cstdio>
#include <string>

// Creates and opens a new temporary file for reading and writing ("wb+").
// Returns null if no file could be made. `name_out` (may be null) receives the
// path.
FILE* platform_temp_file_open(std::string* name_out);

// Creates a new empty file beside `path` (same folder, hidden, a unique part
// and `path`'s extension: ".NAME.part-XXXXXX.EXT"), recorded for removal
// like the others, so an output can be written whole under it and renamed
// into place. Returns false if no file could be made there; `name_out`
// receives the path.
bool platform_temp_file_beside(const std::string& path, std::string* name_out);

// Stops recording `name` (renamed into place, it is no longer temporary).
void platform_temp_file_forget(const std::string& name);

// Deletes every recorded temporary file and forgets it. Safe to call twice.
void platform_remove_temp_files();

// Number of temporary files currently recorded.
size_t platform_temp_file_count();
