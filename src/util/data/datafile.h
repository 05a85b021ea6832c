// The file-access layer: every asset is read through here, from loose files
// under "data/" or from the packed data file "data.ztl".
//
// One process-wide mode, set by the entry point before anything is loaded,
// selects where bytes come from:
//   DATA_LOOSE  files come from disk, nothing is collected;
//   DATA_READ   every request is answered from the data file alone;
//   DATA_WRITE  files come from disk and are collected, and write_datafile
//               packs the collection into "data.ztl".
// Names match exactly and case-sensitively (no folding of case or of "/"
// versus "\\"); a look-up takes the first entry of that name.
//
// The entries live until process exit (or data_clear_entries); every buffer
// handed out is a fresh heap copy that the caller releases with free().
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/file_watch.h"

class TiXmlDocument;

enum DataMode { DATA_LOOSE = 0, DATA_READ = 1, DATA_WRITE = 2 };
extern DataMode data_mode;

// One named file of the collection. `data` is owned by the entry (size bytes).
struct DataEntry {
    std::string name;        // the path exactly as the requesting code spelled it
    int size = 0;            // bytes
    std::vector<char> data;
    bool used = false;       // handed out in read mode (loading progress)
};

// Returns a heap buffer (free() it) with the file's bytes, or null when the
// file is missing. With `add_terminator` a zero byte follows the data and is
// counted in *size_out (which may be null). A `fopen_mode` containing 't'
// folds CR-LF line ends to LF, so the size is the folded one.
char* load_file(const char* path, const char* fopen_mode, bool add_terminator, int* size_out);

// A stdio stream at the start of the file's bytes, or null when missing. The
// caller reads and closes it. In read mode the bytes come through a temporary
// file that stays on disk until remove_temp_files.
FILE* open_file(const char* path);

// Stores a copy of `size` bytes under `name`; write mode only.
void add_data(const void* buffer, const char* name, int size);

// A heap copy (free() it) of the entry's bytes, or null; read mode only.
char* get_data(const char* name, int* size_out);

// The XML hook: loads `doc` from `path`. A name ending in ".dae" (any case) is
// read from disk, bypassing the archive; any other goes through open_file.
// When the file cannot be opened the document carries TinyXML's
// "Failed to open file" error and false is returned.
// Text that ends inside a multi-byte UTF-8 character (TinyXML reads a whole
// character at a time, taking its length from its first byte) is a fatal
// error naming `path`: it would make the parser step over the terminating
// NUL and read past its buffer.
bool load_xml_document(TiXmlDocument* doc, const char* path);

// The same check on XML text held in memory (`size` bytes up to its NUL),
// before it is parsed; `name` names it in the error.
void check_xml_text_end(const char* name, const char* text, size_t size);

// Loose and write mode, for file names that a modelling package wrote and a
// loader lower-cased (the images a COLLADA file names): when `path` does not
// exist but exactly one file in its folder has the same name in another
// case, later requests for `path` read that file. The entry of write mode
// keeps the name `path`, so the data file does not depend on the case on
// disk. Several such files are a fatal error; none leaves `path` as it is.
// Read mode: nothing to do.
void data_match_file_case(const char* path);
// The file on disk that answers requests for `path` in loose and write mode:
// `path` itself unless data_match_file_case found it in another case.
std::string data_disk_path(const char* path);

// Reads and indexes "data.ztl" (read mode only) from the first of its places
// that holds one (datafile_places): the working folder, beside the program,
// the installed data folder.
void read_datafile();
// read_datafile on a thread of its own, so that reading and decoding the
// file overlaps the opening of the window: read_datafile_start begins it
// (in read mode; otherwise nothing), read_datafile_finish waits for it and
// reports a failure exactly as read_datafile would have, on the calling
// thread. Nothing may look at the entries, nor set the access hook, in
// between.
struct DataFileReading;
DataFileReading* read_datafile_start();
void read_datafile_finish(DataFileReading* reading);
// Packs the collected entries into "data.ztl" (write mode only).
void write_datafile();
// The same on any path, regardless of the mode (for pluvos-tool).
void read_datafile_from(const char* path);
// Indexes a whole data file held in memory; `path` names it in messages.
void read_datafile_bytes(const uint8_t* file, size_t size, const char* path);
// Appends the entries of a decompressed payload (its run of chunks).
void read_datafile_payload(const uint8_t* payload, size_t size);
void write_datafile_to(const char* path);

// One place where read mode looks for the data file.
struct DataFilePlace {
    std::string path;   // the file to open ("data.ztl" for the working folder)
    std::string shown;  // the same file as named in messages, absolute when known
    std::string where;  // "the working folder", "beside the program", ...
};

// The places of "data.ztl", in the order they are looked at: the working
// folder `working_folder`; the folder of the program at `program_path`; the
// installed data folder, `data_from_program` (a relative path such as
// "../share/games/pluvos") from the program's folder, so that a copy of the
// installed tree under any prefix finds its own data. Paths are absolute;
// an empty one is unknown: an unknown program leaves the working folder
// only, an unknown working folder is shown as "data.ztl". A place in the
// same folder as one before it is left out.
std::vector<DataFilePlace> datafile_places(const std::string& working_folder,
                                           const std::string& program_path,
                                           const std::string& data_from_program);

// Reads and indexes the data file of the first place where one exists
// (anything but a folder), as read_datafile_from does. When there is none:
// fatal "Failed to open data file data.ztl for reading.\n" followed by
// "Looked in:\n" and a line "  FILE (WHERE)\n" for each place.
void read_datafile_first_found(const std::vector<DataFilePlace>& places);

// Deletes the temporary files made by open_file and write_datafile.
void remove_temp_files();

// Loose and write mode: while `log` is not null, the path on disk of every
// file read from disk (load_file, open_file, load_xml_document) is appended
// to *log, each time it is read. How the driver learns which files a scene's
// set-up reads. Null, the default, for none.
// Returns the log it replaces.
std::vector<std::string>* set_data_read_log(std::vector<std::string>* log);

// Loose and write mode: every file read from disk so far (by its path on
// disk), with its stamp when it was last read: what a reload compares the
// files with to find those saved since.
const std::map<std::string, FileStamp>& data_files_read();
// Replaces the stamp a file read before is compared with.
void data_set_read_stamp(const std::string& path, const FileStamp& stamp);

// Called after every successful access (the loading screen's redraw), not on
// the duplicate paths of write mode. Null for none (the default).
void set_data_access_hook(void (*hook)());

// The collection in insertion order. Appending invalidates references.
const std::vector<DataEntry>& data_entries();
// Loading progress: the number of entries and how many were handed out.
int data_entry_count();
int data_used_entry_count();
// Forgets every entry (tests and tools that read several data files).
void data_clear_entries();
