// The demo program's command line, seen from outside.
#include <gtest/gtest.h>

#include "support/process.h"

TEST(DemoCommandLine, UnknownOptionPrintsUsageAndExitsTwo) {
    ProcessResult r = process_run({PLUVOS_BINARY, "--bogus"}, PLUVOS_DEMO_DIR, 30);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("unknown option '--bogus'"), std::string::npos);
    EXPECT_NE(r.err.find("usage: pluvos [options]"), std::string::npos);
}

TEST(DemoCommandLine, HelpListsEveryOption) {
    ProcessResult r = process_run({PLUVOS_BINARY, "--help"}, PLUVOS_DEMO_DIR, 30);
    EXPECT_EQ(r.status, 0);
    for (const char* option :
         {"--resolution WxH", "--aa none|2x|4x|8x|16x", "--aspect 4:3|16:9|16:10", "--fullscreen",
          "--windowed", "--vsync", "--no-vsync", "--batch", "--loose", "--pack ", "--pack-only",
          "--shot BEAT=FILE.png", "--capture FILE", "--fps N", "--from BEAT", "--to BEAT",
          "--audio-offset MS", "--help", "--version"}) {
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
    }
}
