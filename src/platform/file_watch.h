// Files on disk while the show runs: a file's stamp (what tells a saved file
// from the one read before), and a watch on a folder tree that says when
// anything in it was saved (inotify).
#pragma once

#include <string>

// A file's identity and state at one moment. Equal stamps: the same bytes as
// far as the file system tells (a save in place changes the time or size, a
// save by writing a new file and renaming it over the old one the inode).
struct FileStamp {
    bool exists = false;
    long long modified_ns = 0;  // last modification, ns since 1970
    long long size = 0;         // bytes
    unsigned long long inode = 0;
    bool operator==(const FileStamp& other) const {
        return exists == other.exists && modified_ns == other.modified_ns && size == other.size &&
               inode == other.inode;
    }
    bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

// The stamp of `path` now; `exists` false when it cannot be found.
FileStamp platform_file_stamp(const std::string& path);

// A watch on every folder of a tree as it was when the watch began (folders
// made later are not watched). Owned by the caller; ends with
// platform_watch_close.
struct FileWatch;

// Starts watching `folder` and its subfolders for files written and closed,
// created, moved in or out, and deleted. Null, with the reason in `error`,
// when the system refuses.
FileWatch* platform_watch_tree(const std::string& folder, std::string* error);

// Reads the events that arrived since the last call, without waiting. True
// when at least one was about a file (not a folder) in the tree.
bool platform_watch_poll(FileWatch* watch);

void platform_watch_close(FileWatch* watch);
