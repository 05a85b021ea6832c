// pluvos-tool: inspection of the production's assets without a window.
//
// Each sub-command lives in its own file and is listed in the table below.
#include <cstdio>
#include <cstring>

#include "tools/pluvos_tool/commands.h"

namespace {

// Sends a command line to one handler: main compares argv[1] with the names in the table and
// returns the handler's result as the exit status. The usage text is printed from the same table,
// so a new row shows up in the help and in the dispatch together.
struct Command {
    const char* name;
    const char* usage;
    int (*run)(int argc, char** argv);  // argv[0] is the sub-command's name
};

const Command commands[] = {
    {"version", "version", tool_version},
    {"image", "image FILE [x,y ...]", tool_image},
    {"dae", "dae FILE", tool_dae},
    {"ztl", "ztl list|verify FILE, ztl extract FILE DIR, ztl pack DIR FILE", tool_ztl},
    {"midi", "midi FILE", tool_midi},
    {"music", "music FILE.xml", tool_music},
    {"stamp-pcm", "stamp-pcm OUT.raw OUT.stamps < PCM", tool_stamp_pcm},
    {"sync-offsets", "sync-offsets FRAMES RECORDING.raw RECORDING.stamps [--events FILE]", tool_sync_offsets},
    {"render", "render FILE.dae OUT.png [--size WxH] [--time SECONDS] [--camera N] [--no-shadows] [--demo-dir DIR]", tool_render},
};

void print_usage(FILE* out) {
    fprintf(out, "usage: pluvos-tool COMMAND [ARGS]\n\ncommands:\n");
    for (const Command& c : commands) fprintf(out, "  pluvos-tool %s\n", c.usage);
}

}  // namespace

int main(int argc, char** argv) {
    // argc is tested first because argv[1] is null without arguments. Requested help goes to
    // stdout with status 0, a missing command to stderr with status 2.
    if (argc < 2 || !strcmp(argv[1], "--help") || !strcmp(argv[1], "-h")) {
        print_usage(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    for (const Command& c : commands) {
        // Dropping the program name makes "pluvos-tool dae FILE" reach tool_dae with argc 2 and
        // FILE in argv[1].
        if (!strcmp(argv[1], c.name)) return c.run(argc - 1, argv + 1);
    }
    fprintf(stderr, "pluvos-tool: unknown command '%s'\n", argv[1]);
    print_usage(stderr);
    return 2;
}
