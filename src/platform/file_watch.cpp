// File stamps through stat, and the folder watch through Linux inotify.
#include "platform/file_watch.h"

#include <dirent.h>
#include <errno.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

struct FileWatch {
    int fd = -1;  // the inotify instance, non-blocking
};

FileStamp platform_file_stamp(const std::string& path) {
    FileStamp stamp;
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return stamp;
    stamp.exists = true;
    stamp.modified_ns = static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
    stamp.size = static_cast<long long>(info.st_size);
    stamp.inode = static_cast<unsigned long long>(info.st_ino);
    return stamp;
}

namespace {

const uint32_t WATCHED_EVENTS = IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE;

// Adds a watch on `folder` and on every folder below it; false on the
// first one the system refuses.
bool watch_folders(int fd, const std::string& folder, int depth, std::string* error) {
    if (inotify_add_watch(fd, folder.c_str(), WATCHED_EVENTS) < 0) {
        *error = folder + ": " + strerror(errno);
        return false;
    }
    // Links are not followed and the depth is bounded, so a loop of folders
    // cannot keep this going.
    if (depth > 32) return true;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return true;
    std::vector<std::string> below;
    while (const dirent* entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
        const std::string path = folder + "/" + entry->d_name;
        struct stat info;
        if (lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) below.push_back(path);
    }
    closedir(dir);
    for (const std::string& path : below)
        if (!watch_folders(fd, path, depth + 1, error)) return false;
    return true;
}

}  // namespace

FileWatch* platform_watch_tree(const std::string& folder, std::string* error) {
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        *error = std::string("inotify: ") + strerror(errno);
        return nullptr;
    }
    if (!watch_folders(fd, folder, 0, error)) {
        close(fd);
        return nullptr;
    }
    FileWatch* watch = new FileWatch();
    watch->fd = fd;
    return watch;
}

bool platform_watch_poll(FileWatch* watch) {
    bool saved = false;
    // Aligned for the event records read into it.
    alignas(struct inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t got = read(watch->fd, buffer, sizeof(buffer));
        if (got <= 0) break;  // EAGAIN: nothing more for now
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(struct inotify_event)) <= got;) {
            const struct inotify_event* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
            if (!(event->mask & IN_ISDIR) && (event->mask & WATCHED_EVENTS)) saved = true;
            at += static_cast<ssize_t>(sizeof(struct inotify_event)) + event->len;
        }
    }
    return saved;
}

void platform_watch_close(FileWatch* watch) {
    if (watch == nullptr) return;
    close(watch->fd);
    delete watch;
}
