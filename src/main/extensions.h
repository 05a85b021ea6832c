// The start-up check of the OpenGL extensions the demo draws with.
#pragma once

#include <string>
#include <vector>

// The names of the required extensions that the current context lacks, in
// the order they are checked. Needs an initialised GLEW.
std::vector<std::string> missing_gl_extensions();

// The warning text for a non-empty list of missing names.
std::string missing_extensions_text(const std::vector<std::string>& missing);

// Warns about missing extensions with an OK/Cancel box; returns only if none
// is missing or the viewer accepted the risk, else ends the process with 1.
void check_gl_extensions();
