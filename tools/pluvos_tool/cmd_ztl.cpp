// pluvos-tool ztl: the packed data file.
//   ztl list FILE         one line per entry in file order: size, a space, name
//   ztl extract FILE DIR  writes every entry to DIR/<name>
//   ztl verify FILE       decodes and checks every chunk, prints the totals
//   ztl pack DIR FILE     packs every file under DIR, named by its path
//                         relative to DIR's parent ("data/common/...")
// A broken data file ends in the fatal report with status 1.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tools/pluvos_tool/commands.h"
#include "util/data/datafile.h"
#include "util/util/fatal.h"

namespace fs = std::filesystem;

namespace {

const char USAGE[] =
    "usage: pluvos-tool ztl list FILE\n"
    "       pluvos-tool ztl extract FILE DIR\n"
    "       pluvos-tool ztl verify FILE\n"
    "       pluvos-tool ztl pack DIR FILE\n";

int list(const char* file) {
    read_datafile_from(file);
    for (const DataEntry& e : data_entries()) printf("%i %s\n", e.size, e.name.c_str());
    return 0;
}

int verify(const char* file) {
    read_datafile_from(file);
    long long bytes = 0;
    for (const DataEntry& e : data_entries()) bytes += e.size;
    printf("%s: %i entries, %lld bytes\n", file, data_entry_count(), bytes);
    return 0;
}

// An entry name is written below the target folder only if it is a relative
// path of plain components: no "..", no absolute path, no empty name or
// component, no zero byte.
bool safe_entry_name(const std::string& name) {
    if (name.empty() || name[0] == '/' || name.find('\0') != std::string::npos) return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        std::string part = name.substr(start, end - start);
        if (part.empty() || part == "..") return false;
        start = end + 1;
    }
    return true;
}

int extract(const char* file, const char* dir) {
    read_datafile_from(file);
    // Every name is checked before anything is written.
    for (const DataEntry& e : data_entries()) {
        if (!safe_entry_name(e.name))
            FATAL("Refusing to extract \"%s\" from %s: the name must be a relative path inside "
                  "the target folder",
                  e.name.c_str(), file);
    }
    std::set<std::string> written;
    for (const DataEntry& e : data_entries()) {
        // A look-up takes the first entry of a name, so later ones are skipped.
        if (!written.insert(e.name).second) continue;
        fs::path path = fs::path(dir) / e.name;
        std::error_code ec;
        fs::create_directories(path.parent_path(), ec);
        if (ec) FATAL("Failed to create folder %s: %s", path.parent_path().c_str(), ec.message().c_str());
        // Never follow a link that already stands where the file goes.
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0644);
        if (fd < 0) FATAL("Failed to create %s: %s", path.c_str(), strerror(errno));
        size_t done = 0;
        while (done < e.data.size()) {
            ssize_t n = write(fd, e.data.data() + done, e.data.size() - done);
            if (n <= 0) FATAL("Failed to write %s: %s", path.c_str(), strerror(errno));
            done += size_t(n);
        }
        if (close(fd) != 0) FATAL("Failed to write %s: %s", path.c_str(), strerror(errno));
    }
    printf("%zu files extracted to %s\n", written.size(), dir);
    return 0;
}

std::vector<char> read_whole_file(const fs::path& path) {
    FILE* fp = fopen(path.c_str(), "rb");
    if (!fp) FATAL("Failed to open %s for reading", path.c_str());
    std::vector<char> bytes;
    char buffer[65536];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), fp)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + got);
        if (bytes.size() > size_t(INT_MAX)) FATAL("%s is too large for the data file", path.c_str());
    }
    if (ferror(fp)) FATAL("Failed to read %s", path.c_str());
    fclose(fp);
    return bytes;
}

int pack(const char* dir, const char* file) {
    fs::path root = fs::absolute(dir).lexically_normal();
    if (!root.has_filename()) root = root.parent_path();  // "data/" ends in a separator
    if (!fs::is_directory(root)) FATAL("%s is not a folder", dir);
    std::string base = root.filename().string();
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) names.push_back(entry.path().lexically_relative(root).generic_string());
    }
    // Byte order of the relative paths, so the file is the same on every run.
    std::sort(names.begin(), names.end());
    data_mode = DATA_WRITE;
    for (const std::string& name : names) {
        std::vector<char> bytes = read_whole_file(root / name);
        std::string entry_name = base.empty() ? name : base + "/" + name;
        add_data(bytes.data(), entry_name.c_str(), int(bytes.size()));
    }
    write_datafile_to(file);
    return 0;
}

}  // namespace

int tool_ztl(int argc, char** argv) {
    if (argc == 3 && !strcmp(argv[1], "list")) return list(argv[2]);
    if (argc == 3 && !strcmp(argv[1], "verify")) return verify(argv[2]);
    if (argc == 4 && !strcmp(argv[1], "extract")) return extract(argv[2], argv[3]);
    if (argc == 4 && !strcmp(argv[1], "pack")) return pack(argv[2], argv[3]);
    fputs(USAGE, stderr);
    return 2;
}
