// pluvos-tool version: prints the build's version.
#include <cstdio>

#include "tools/pluvos_tool/commands.h"

int tool_version(int, char**) {
    printf("pluvos-tool %s\n", PLUVOS_VERSION);
    return 0;
}
