// Where the running program's own file is, so that files installed beside it
// or in a folder relative to it can be found whatever the working folder is.
#pragma once

#include <string>

// The absolute path of the program's executable file, with symbolic links
// resolved (a link to the program leads to the real file and its folders).
// Empty when the system does not tell it.
std::string platform_program_path();
