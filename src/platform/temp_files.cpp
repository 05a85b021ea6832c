// Temporary files through mkstemp, with an exit handler that removes them.
#include "platform/temp_files.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Names of the files still to be deleted. An entry leaves the list through
// platform_temp_file_forget or when everything is removed.
struct TempFileState {
    std::vector<std::string> names;
    bool exit_handler_installed = false;
};

TempFileState& state() {
    static TempFileState* s = new TempFileState;  // outlives static destructors
    return *s;
}

void remove_at_exit() { platform_remove_temp_files(); }

// Both functions that create files get the state here, so the handler is registered once and
// before the first name is recorded. It runs on a normal exit, not when a signal kills the
// process.
TempFileState& state_with_exit_handler() {
    TempFileState& s = state();
    if (!s.exit_handler_installed) {
        atexit(remove_at_exit);
        s.exit_handler_installed = true;
    }
    return s;
}

}  // namespace

FILE* platform_temp_file_open(std::string* name_out) {
    TempFileState& s = state_with_exit_handler();
    const char* dir = getenv("TMPDIR");
    // An empty TMPDIR counts as unset and falls back to /tmp.
    std::string templ = std::string(dir && *dir ? dir : "/tmp") + "/pluvos-XXXXXX";
    std::vector<char> path(templ.begin(), templ.end());
    path.push_back('\0');
    int fd = mkstemp(path.data());
    if (fd < 0) return nullptr;
    // Recorded before fdopen, so the file is still removed at exit if that call fails.
    s.names.emplace_back(path.data());
    if (name_out) *name_out = path.data();
    FILE* fp = fdopen(fd, "wb+");
    if (!fp) close(fd);
    return fp;
}

// Creates an empty hidden file in the same folder as the path and keeps its extension:
// "out/clip.mp4" gives "out/.clip.part-XXXXXX.mp4", with the X's replaced.
bool platform_temp_file_beside(const std::string& path, std::string* name_out) {
    TempFileState& s = state_with_exit_handler();
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = base.rfind('.');
    // A leading dot does not start an extension: ".profile" is all stem.
    const std::string stem = dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
    const std::string extension = dot == std::string::npos || dot == 0 ? "" : base.substr(dot);
    std::string templ = dir + "." + stem + ".part-XXXXXX" + extension;
    std::vector<char> name(templ.begin(), templ.end());
    name.push_back('\0');
    // mkstemps needs the suffix length to find the X's in front of it, 4 for ".mp4".
    int fd = mkstemps(name.data(), static_cast<int>(extension.size()));
    if (fd < 0) return false;
    close(fd);
    s.names.emplace_back(name.data());
    *name_out = name.data();
    return true;
}

// Leaves the file itself on disk; an unknown name changes nothing.
void platform_temp_file_forget(const std::string& name) {
    std::vector<std::string>& names = state().names;
    names.erase(std::remove(names.begin(), names.end(), name), names.end());
}

void platform_remove_temp_files() {
    TempFileState& s = state();
    for (const std::string& name : s.names) unlink(name.c_str());
    // With the list empty, a second call, such as the one at exit, does not unlink the same names
    // again.
    s.names.clear();
}

size_t platform_temp_file_count() { return state().names.size(); }
