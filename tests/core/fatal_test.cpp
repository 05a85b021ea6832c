// The fatal report: texts, truncation and exit status.
#include <gtest/gtest.h>

#include <string>

#include "platform/temp_files.h"
#include "support/death.h"
#include "util/util/fatal.h"

TEST(FatalReport, CaptionAndTextLayout) {
    // Both buffers are filled by one call: the text repeats the caption, then adds a blank line
    // and the message.
    char caption[FATAL_CAPTION_SIZE];
    char text[FATAL_TEXT_SIZE];
    fatal_format("src/main/main.cpp", 42, "tmpbuf is NULL", caption, sizeof(caption), text,
                 sizeof(text));
    EXPECT_STREQ(caption, "Error in file src/main/main.cpp:42");
    EXPECT_STREQ(text, "Error in file src/main/main.cpp:42\n\ntmpbuf is NULL");
}

TEST(FatalReport, LongTextsAreTruncatedNotOverflowed) {
    // Path and message must each be longer than the buffer they overfill, or the exact sizes below
    // would not be reached.
    std::string long_path(300, 'p');
    std::string long_message(9000, 'm');
    char caption[FATAL_CAPTION_SIZE];
    char text[FATAL_TEXT_SIZE];
    fatal_format(long_path.c_str(), 7, long_message.c_str(), caption, sizeof(caption), text,
                 sizeof(text));
    // A full buffer holds one character less than its size, plus the terminator that this
    // conversion to a string relies on.
    EXPECT_EQ(std::string(caption).size(), FATAL_CAPTION_SIZE - 1u);
    EXPECT_EQ(std::string(text).size(), FATAL_TEXT_SIZE - 1u);
    EXPECT_EQ(std::string(text).compare(0, 14, "Error in file "), 0);
}

TEST(FatalReportDeathTest, MessagesAndStatus) {
    EXPECT_FATAL(FATAL("Music format %s not supported", ".wav"), "Music format .wav not supported");
    // The macros print their argument as spelled in the source, so renaming this variable or
    // tex_loading changes the expected messages.
    const char* tmpbuf = nullptr;
    EXPECT_FATAL(FATAL_IF_NULL(tmpbuf), "tmpbuf is NULL");
    bool tex_loading = false;
    EXPECT_FATAL(FATAL_ASSERT(tex_loading), "Failed assert tex_loading");
    // The caption names this file relative to the repository.
    EXPECT_FATAL(FATAL("x"), "Error in file tests/core/fatal_test.cpp:");
}

TEST(FatalReportDeathTest, PlaceholderShowsCaptionAsText) {
    // With no message given, the caption moves into the message's place under a plain "Error".
    EXPECT_FATAL(FATAL_PLACEHOLDER(), "Error\n\nError in file tests/core/fatal_test.cpp:");
}

TEST(FatalReportDeathTest, HugeMessageStillExitsWithStatusOne) {
    std::string huge(20000, 'z');
    EXPECT_EXIT(FATAL("%s", huge.c_str()), ::testing::ExitedWithCode(1), "zzzz");
}

TEST(TempFilesDeathTest, FatalExitRemovesTemporaryFiles) {
    // The child records the name of its temporary file here before dying.
    std::string record = ::testing::TempDir() + "pluvos_temp_record.txt";
    // A record from an earlier run could hide a child that wrote none.
    remove(record.c_str());
    // The child shares no memory with the test, hence the record file. Its exit(3) differs from
    // the expected status 1, so a failed open cannot pass for the fatal exit.
    EXPECT_EXIT(
        {
            std::string name;
            FILE* fp = platform_temp_file_open(&name);
            if (!fp) exit(3);
            FILE* out = fopen(record.c_str(), "w");
            fputs(name.c_str(), out);
            fclose(out);
            FATAL("boom");
        },
        ::testing::ExitedWithCode(1), "boom");
    FILE* in = fopen(record.c_str(), "r");
    ASSERT_NE(in, nullptr);
    char name[512] = {0};
    ASSERT_NE(fgets(name, sizeof(name), in), nullptr);
    fclose(in);
    // Guards the check below: an empty or unrelated name would fail to open too, and prove
    // nothing.
    EXPECT_EQ(std::string(name).rfind("/pluvos-", std::string::npos) != std::string::npos, true);
    FILE* gone = fopen(name, "r");
    EXPECT_EQ(gone, nullptr) << name << " survived the fatal exit";
    if (gone) fclose(gone);
}
