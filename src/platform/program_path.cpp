// The program's path from Linux's /proc/self/exe.
#include "platform/program_path.h"

#include <unistd.h>

#include <vector>

std::string platform_program_path() {
    // readlink does not terminate the text and cuts it to the buffer's size
    // without saying so: a result that fills the buffer may be cut, so the
    // buffer grows until the text fits (up to a bound no real path reaches).
    for (size_t size = 256; size <= 65536; size *= 2) {
        std::vector<char> buffer(size);
        ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) return std::string();
        if (size_t(length) < buffer.size()) {
            std::string path(buffer.data(), size_t(length));
            // A deleted or replaced program file shows as "PATH (deleted)";
            // its folder is still the one it was started from.
            const std::string deleted = " (deleted)";
            if (path.size() > deleted.size() &&
                path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
                path.erase(path.size() - deleted.size());
            return path.empty() || path[0] != '/' ? std::string() : path;
        }
    }
    return std::string();
}
