// Copies of the program laid out as an installation (PREFIX/games/pluvos,
// PREFIX/share/games/pluvos/) in fresh temporary folders, and helpers for
// the runs and pictures that the install tests compare.
#pragma once

#include <string>
#include <vector>

#include "support/process.h"

// The build folder (the demo's working folder's parent).
std::string build_folder();

// A new empty folder of a unique name starting with `name` under the
// system's temporary folder, its path absolute and free of symbolic links
// (as the program reports its own folders). Removed with all it holds when
// the object goes (a failed assertion included). Not copyable.
struct TempFolder {
    std::string path;
    explicit TempFolder(const std::string& name);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
};

// Writes `bytes` to `path`, making its folder.
void write_bytes(const std::string& path, const std::string& bytes);

// The program with a window of 160 x 90 without dialog or sound, started in
// `workdir` with `args` after the window options.
ProcessResult run_program(const std::string& program, const std::string& workdir,
                          const std::vector<std::string>& args, double timeout_s = 300);

// A PNG file's pixels as 8-bit RGBA; empty when unreadable.
struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
};
Picture read_picture(const std::string& path);
