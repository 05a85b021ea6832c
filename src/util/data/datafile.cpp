// The file-access layer: mode, entry list and the four access operations.
#include "util/data/datafile.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <tinyxml.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/clock.h"
#include "platform/temp_files.h"
#include "util/data/datafile_state.h"
#include "util/util/fatal.h"

// Answers requests for named bytes either from a list of entries in memory or from files on disk,
// as data_mode says; in write mode it also adds what it reads to that list. The list, its name
// index, the read stamps and the hook share one state object, which the packing code fills through
// data_append_entry. A disk request goes through disk_path, which may substitute a name in another
// case, and through log_read, which stamps the file. A read-mode request finds its entry, copies
// the bytes out, marks the entry used and then runs the hook.
DataMode data_mode = DATA_LOOSE;

DataFileState& data_state() {
    // The language lets only one thread build the state, but the fields have no lock here, so use
    // from several threads must not overlap.
    static DataFileState* s = new DataFileState;  // lives until process exit
    return *s;
}

// Appends without looking for a duplicate; the write-mode callers do that first. The two messages
// let each caller word its own allocation failures.
void data_append_entry(const char* name, size_t name_length, const void* bytes, int size,
                       const char* name_failure, const char* data_failure) {
    DataFileState& s = data_state();
    DataEntry entry;
    entry.size = size;
    try {
        entry.name.assign(name, name_length);
    } catch (const std::bad_alloc&) {
        FATAL("%s", name_failure);
    }
    try {
        const char* begin = static_cast<const char*>(bytes);
        entry.data.assign(begin, begin + size);
        // The index goes in before the push, while size() is still the position the entry will
        // take (the third entry gets 2) and before the move takes the name away. emplace leaves an
        // existing key alone, so a repeated name keeps pointing at its first entry.
        s.first_index.emplace(entry.name, s.entries.size());
        s.entries.push_back(std::move(entry));
    } catch (const std::bad_alloc&) {
        FATAL("%s", data_failure);
    }
}

namespace {

// The result points into the entries vector, so it must be used before the next append or clear.
DataEntry* find_entry(const char* name) {
    DataFileState& s = data_state();
    auto it = s.first_index.find(name);
    return it == s.first_index.end() ? nullptr : &s.entries[it->second];
}

void mark_used(DataEntry* entry) {
    // Counts distinct entries: asking twice for the same one adds 1, not 2, so progress cannot run
    // past the number of entries.
    if (!entry->used) data_state().used_count++;
    entry->used = true;
}

void accessed() {
    // Read-mode callers mark the entry first, so a hook that asks for the used count sees the
    // current access included.
    if (data_state().access_hook) data_state().access_hook();
}

void report_duplicate(const char* name) {
    platform_print_timestamp();
    printf("[DATA] Skipping duplicate entry for %s\n", name);
}

// A heap copy of an entry's bytes (at least one byte is allocated, so an
// empty entry still gives a non-null buffer).
char* copy_entry(const DataEntry& entry) {
    char* tmpbuffer = static_cast<char*>(malloc(entry.size > 0 ? size_t(entry.size) : 1));
    FATAL_IF_NULL(tmpbuffer);
    if (entry.size > 0) memcpy(tmpbuffer, entry.data.data(), size_t(entry.size));
    return tmpbuffer;
}

// Size of an open stream by seeking to its end; the stream is rewound.
long stream_size(FILE* fp) {
    if (fseek(fp, 0, SEEK_END) != 0) return -1;
    // ftell also reports failure as -1, so callers need only test the sign.
    long size = ftell(fp);
    rewind(fp);
    return size;
}

// Folds CR-LF pairs to LF in place, as a text-mode read does; returns the
// new length. A lone CR stays.
size_t fold_line_ends(char* buffer, size_t length) {
    // `out` never passes `i`, so no unread byte is overwritten. The four bytes a, CR, LF, b become
    // three; CR, CR, LF becomes CR, LF, because the first CR is not followed by an LF.
    size_t out = 0;
    for (size_t i = 0; i < length; ++i) {
        if (buffer[i] == '\r' && i + 1 < length && buffer[i + 1] == '\n') continue;
        buffer[out++] = buffer[i];
    }
    return out;
}

// The file on disk that answers requests for `path`.
const char* disk_path(const char* path) {
    // Returns either the caller's own pointer or one into disk_names, so it must not be kept
    // beyond the life of `path` or a change to that map.
    const DataFileState& s = data_state();
    if (s.disk_names.empty()) return path;
    auto it = s.disk_names.find(path);
    return it == s.disk_names.end() ? path : it->second.c_str();
}

void log_read(const char* disk_name) {
    DataFileState& s = data_state();
    // Callers come here after the open and before reading the contents, so the stamp is not later
    // than the bytes. Reading a file again replaces its stamp but adds another line to the log.
    s.files_read[disk_name] = platform_file_stamp(disk_name);
    if (s.read_log) s.read_log->push_back(disk_name);
}

char* load_from_disk(const char* path, const char* fopen_mode, bool add_terminator,
                     int* size_out) {
    FILE* fp = fopen(disk_path(path), fopen_mode);
    if (!fp) return nullptr;
    log_read(disk_path(path));
    long size = stream_size(fp);
    size_t terminator = add_terminator ? 1 : 0;
    // Sizes are 32-bit signed throughout the archive.
    if (size < 0 || size > long(INT_MAX) - 1) FATAL("Failed to allocate memory for loading %s", path);
    size_t capacity = size_t(size) + terminator;
    char* buffer = static_cast<char*>(malloc(capacity > 0 ? capacity : 1));
    if (!buffer) FATAL("Failed to allocate memory for loading %s", path);
    size_t got = fread(buffer, 1, size_t(size), fp);
    // An empty file is fatal too, since fread then returns 0. Only a file that cannot be opened
    // gives null.
    if (got < 1) FATAL("Tried to read %i bytes from %s, got %i", int(size), path, int(got));
    fclose(fp);
    if (strchr(fopen_mode, 't')) got = fold_line_ends(buffer, got);
    // Folding or a short read leaves the buffer larger than its contents, so they move to one of
    // the exact size. Ten bytes with two CR-LF pairs fold to 8; with a terminator, 9 are allocated
    // and 9 reported.
    if (got < size_t(size)) {
        char* copybuffer = static_cast<char*>(malloc(got + terminator));
        FATAL_IF_NULL(copybuffer);
        memcpy(copybuffer, buffer, got);
        free(buffer);
        buffer = copybuffer;
    }
    if (add_terminator) buffer[got] = 0;
    if (size_out) *size_out = int(got + terminator);
    return buffer;
}

}  // namespace

// In read mode fopen_mode and add_terminator have no effect: the entry comes back as it was
// stored, with the folding and terminator of the request that collected it. Code that asks for one
// name in two ways would get the first way from the data file.
char* load_file(const char* path, const char* fopen_mode, bool add_terminator, int* size_out) {
    if (data_mode == DATA_READ) {
        DataEntry* entry = find_entry(path);
        if (!entry) return nullptr;
        char* tmpbuffer = copy_entry(*entry);
        if (size_out) *size_out = entry->size;
        mark_used(entry);
        accessed();
        return tmpbuffer;
    }
    int size = 0;
    char* buffer = load_from_disk(path, fopen_mode, add_terminator, &size);
    if (!buffer) return nullptr;
    if (size_out) *size_out = size;
    if (data_mode == DATA_WRITE) {
        // The caller still gets the bytes just read, while the collection keeps those of the first
        // request.
        if (find_entry(path)) {
            report_duplicate(path);
            return buffer;
        }
        data_append_entry(path, strlen(path), buffer, size, "copybuffer is NULL", "copybuffer is NULL");
    }
    accessed();
    return buffer;
}

FILE* open_file(const char* path) {
    if (data_mode == DATA_READ) {
        DataEntry* entry = find_entry(path);
        if (!entry) return nullptr;
        FILE* fp = platform_temp_file_open(nullptr);  // recorded for removal
        if (!fp) return nullptr;
        if (entry->size > 0 && fwrite(entry->data.data(), 1, size_t(entry->size), fp) != size_t(entry->size))
            FATAL("Failed to write %i bytes of %s to a temporary file", entry->size, path);
        rewind(fp);
        mark_used(entry);
        accessed();
        return fp;
    }
    FILE* fp = fopen(disk_path(path), "rb");
    if (fp) log_read(disk_path(path));
    if (data_mode == DATA_WRITE) {
        // Write mode insists on the file, whereas loose mode passes the null on to the caller.
        FATAL_IF_NULL(fp);
        if (find_entry(path)) {
            report_duplicate(path);
            return fp;
        }
        long size = stream_size(fp);
        if (size < 0) FATAL("Negative file length: %i", int(size));
        // A size too large for an entry's int takes the null branch and ends in the same fatal
        // error as a failed allocation.
        char* buffer = size <= long(INT_MAX) ? static_cast<char*>(malloc(size > 0 ? size_t(size) : 1)) : nullptr;
        if (!buffer) FATAL("Failed to allocate memory for data buffer loading %s!", path);
        size_t got = fread(buffer, 1, size_t(size), fp);
        if (got < 1) FATAL("Tried to read %i bytes from %s, got %i", int(size), path, int(got));
        // Collecting has consumed the stream, and the caller expects it at the first byte.
        rewind(fp);
        data_append_entry(path, strlen(path), buffer, int(got), "copybuffer is NULL", "copybuffer is NULL");
        free(buffer);
    }
    if (fp) accessed();
    return fp;
}

// A size of 0 is accepted; reading such an entry back gives a non-null buffer and a size of 0. A
// name already collected keeps its first data.
void add_data(const void* buffer, const char* name, int size) {
    if (data_mode != DATA_WRITE) FATAL("Illegal use of add_data(), can only be used in write mode!");
    if (size < 0) FATAL("Negative data size %i for %s", size, name);
    if (find_entry(name)) {
        report_duplicate(name);
        return;
    }
    data_append_entry(name, strlen(name), buffer, size, "copybuffer is NULL", "copybuffer is NULL");
    accessed();
}

// Adds no terminator, and leaves *size_out untouched when the name is missing.
char* get_data(const char* name, int* size_out) {
    if (data_mode != DATA_READ) FATAL("Illegal use of get_data(), can only be used in read mode!");
    DataEntry* entry = find_entry(name);
    if (!entry) return nullptr;
    char* tmpbuffer = copy_entry(*entry);
    if (size_out) *size_out = entry->size;
    mark_used(entry);
    accessed();
    return tmpbuffer;
}

void data_match_file_case(const char* path) {
    if (data_mode == DATA_READ) return;
    struct stat st;
    // An exact match on disk wins, even if the folder also holds the name in other cases.
    if (stat(path, &st) == 0) return;
    const std::string full = path;
    const size_t slash = full.rfind('/');
    // The folder keeps its slash, so it can be joined to the match directly: for
    // "data/img/wood.png" and a file Wood.PNG, the map sends that path to "data/img/Wood.PNG".
    // Only the last part is matched in any case; the folder must be spelled as on disk. Without a
    // slash, "." serves just for listing and the bare match is stored.
    const std::string folder = slash == std::string::npos ? "." : full.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? full : full.substr(slash + 1);
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> matches;
    while (const dirent* e = readdir(dir))
        if (strcasecmp(e->d_name, name.c_str()) == 0) matches.push_back(e->d_name);
    closedir(dir);
    if (matches.size() > 1)
        FATAL("%s matches %zu files in %s that differ only in case (%s, %s, ...)", path,
              matches.size(), folder.c_str(), matches[0].c_str(), matches[1].c_str());
    if (matches.empty()) return;
    const std::string on_disk = slash == std::string::npos ? matches[0] : folder + matches[0];
    data_state().disk_names[full] = on_disk;
}

namespace {
// How many bytes TinyXML takes for a character whose first byte is `lead`
// (counted generously: every byte from 0xF0 up as four).
size_t xml_character_length(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}
}  // namespace

void check_xml_text_end(const char* name, const char* text, size_t size) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    // A character takes at most four bytes, so one that starts four or more from the end always
    // fits. In a 10-byte text, a three-byte lead at index 8 needs 8 + 3 = 11 and is fatal; at
    // index 7 it needs exactly 10 and passes.
    for (size_t i = size > 3 ? size - 3 : 0; i < size; ++i)
        if (i + xml_character_length(bytes[i]) > size)
            FATAL("Could not load %s: the text ends inside a multi-byte UTF-8 character", name);
}

bool load_xml_document(TiXmlDocument* doc, const char* path) {
    size_t length = strlen(path);
    // The length test comes first, as path + length - 4 would point before a shorter name.
    bool collada = length >= 4 && strcasecmp(path + length - 4, ".dae") == 0;
    FILE* fp = nullptr;
    if (collada) {
        // COLLADA scenes never enter the data file; their converted form does.
        fp = fopen(path, "rb");
        if (fp) {
            log_read(path);
            accessed();
        }
    } else {
        fp = open_file(path);
    }
    doc->SetValue(path);
    if (!fp) {
        // The same error state TiXmlDocument::LoadFile leaves.
        doc->SetError(TiXmlBase::TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    }
    // The last bytes are checked before TinyXML reads the file.
    unsigned char tail[3];
    size_t tail_size = 0;
    const long size = stream_size(fp);
    if (size > 0) {
        // Three bytes are enough for the check, which compares positions with the end only, so the
        // tail can stand for the whole text. If the file is empty or the tail cannot be read,
        // tail_size is 0, the check passes and LoadFile decides.
        tail_size = size < 3 ? size_t(size) : 3;
        if (fseek(fp, size - long(tail_size), SEEK_SET) != 0 ||
            fread(tail, 1, tail_size, fp) != tail_size)
            tail_size = 0;
    }
    check_xml_text_end(path, reinterpret_cast<const char*>(tail), tail_size);
    rewind(fp);
    bool ok = doc->LoadFile(fp);
    fclose(fp);
    return ok;
}

void remove_temp_files() { platform_remove_temp_files(); }

void set_data_access_hook(void (*hook)()) { data_state().access_hook = hook; }

std::string data_disk_path(const char* path) { return disk_path(path); }

const std::map<std::string, FileStamp>& data_files_read() { return data_state().files_read; }

void data_set_read_stamp(const std::string& path, const FileStamp& stamp) {
    // A path not read before gets an entry as well.
    data_state().files_read[path] = stamp;
}

std::vector<std::string>* set_data_read_log(std::vector<std::string>* log) {
    // Handing back the old log lets a caller collect for a while and then restore what was there.
    std::vector<std::string>* previous = data_state().read_log;
    data_state().read_log = log;
    return previous;
}

const std::vector<DataEntry>& data_entries() { return data_state().entries; }

int data_entry_count() { return int(data_state().entries.size()); }

int data_used_entry_count() { return data_state().used_count; }

void data_clear_entries() {
    // The index holds positions in the list, so both must be emptied together. The case map goes
    // too; the read stamps, the read log and the hook stay.
    DataFileState& s = data_state();
    s.entries.clear();
    s.first_index.clear();
    s.used_count = 0;
    s.disk_names.clear();
}
