// What the build was made from. The definition is generated at build time
// (cmake/build_info.cmake) into the program's own sources.
#pragma once

// "VERSION (commit HASH)", "VERSION (commit HASH, modified)" when the build
// had uncommitted changes of tracked files, or "VERSION" alone when the
// sources were not a git checkout; VERSION is the project's version.
const char* build_version_text();
