// Temporary files through mkstemp, with an exit handler that removes them.
#include "platform/temp_files.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace {

struct TempFileState {
    std::vector<std::string> names;
    bool exit_handler_installed = false;
};

TempFileState& state() {
    static TempFileState* s = new TempFileState;  // outlives static destructors
    return *s;
}

void remove_at_exit() { platform_remove_temp_files(); }

}  // namespace

FILE* platform_temp_file_open(std::string* name_out) {
    TempFileState& s = state();
    if (!s.exit_handler_installed) {
        atexit(remove_at_exit);
        s.exit_handler_installed = true;
    }
    const char* dir = getenv("TMPDIR");
    std::string templ = std::string(dir && *dir ? dir : "/tmp") + "/pluvos-XXXXXX";
    std::vector<char> path(templ.begin(), templ.end());
    path.push_back('\0');
    int fd = mkstemp(path.data());
    if (fd < 0) return nullptr;
    s.names.emplace_back(path.data());
    if (name_out) *name_out = path.data();
    FILE* fp = fdopen(fd, "wb+");
    if (!fp) close(fd);
    return fp;
}

void platform_remove_temp_files() {
    TempFileState& s = state();
    for (const std::string& name : s.names) unlink(name.c_str());
    s.names.clear();
}

size_t platform_temp_file_count() { return state().names.size(); }
