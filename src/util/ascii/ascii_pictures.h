// The ASCII engine's built-in logo pictures (50 rows x 80 characters each).
#pragma once

extern const char* const ascii_pictures[4][50];
