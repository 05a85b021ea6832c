// pluvos-tool ztl: pack, list, verify and extract round trip, and names that
// would leave the target folder.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "data/datafile_fixture.h"
#include "util/data/datafile.h"

namespace {

// status is the tool's exit code, or -1 when it could not be started or did not exit normally.
struct ToolRun {
    int status;
    std::string output;  // standard output and error
};

// args goes to the shell as it is, so the shell splits it at spaces and interprets special
// characters.
ToolRun run_tool(const std::string& args) {
    // popen delivers only standard output, so standard error is merged into it to make the tool's
    // error messages searchable.
    std::string command = std::string(PLUVOS_TOOL_BINARY) + " " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ToolRun run{-1, ""};
    if (!pipe) return run;
    char buf[4096];
    size_t got;
    while ((got = fread(buf, 1, sizeof(buf), pipe)) > 0) run.output.append(buf, got);
    // Called once the output has been read to its end, so the tool is never left blocked on a full
    // pipe or writing to a closed one.
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace

TEST_F(DataFileTest, ToolPacksListsVerifiesAndExtracts) {
    std::string all_values;
    for (int v = 0; v < 256; ++v) all_values += char(v);
    // Deliberately not in sorted order, while the list output expected below is sorted by path.
    const std::pair<std::string, std::string> files[] = {
        {"assets/b.txt", "second\r\n"},
        {"assets/a file with spaces.bin", all_values},
        {"assets/empty", ""},
        {"assets/sub/deeper/x.frag", "void main() { gl_FragColor = vec4(1.0); }\n"},
        {"assets/sub/1", "1"},
    };
    for (const auto& f : files) write_file(f.first, f.second);

    std::string dir = dir_.string();
    // The source folder has a trailing slash here and none in the second pack. The entry names
    // must start with "assets/" in both cases, or the two files would differ.
    ToolRun pack = run_tool("ztl pack " + dir + "/assets/ " + dir + "/x.ztl");
    ASSERT_EQ(pack.status, 0) << pack.output;
    EXPECT_NE(pack.output.find("Writing datafile " + dir + "/x.ztl:\n"), std::string::npos);

    ToolRun list = run_tool("ztl list " + dir + "/x.ztl");
    ASSERT_EQ(list.status, 0) << list.output;
    EXPECT_EQ(list.output,
              "256 assets/a file with spaces.bin\n"
              "8 assets/b.txt\n"
              "0 assets/empty\n"
              "1 assets/sub/1\n"
              "42 assets/sub/deeper/x.frag\n");

    ToolRun verify = run_tool("ztl verify " + dir + "/x.ztl");
    EXPECT_EQ(verify.status, 0) << verify.output;
    // 256 + 8 + 0 + 1 + 42 = 307 bytes, the same sizes that the list prints.
    EXPECT_EQ(verify.output, dir + "/x.ztl: 5 entries, 307 bytes\n");

    ToolRun extract = run_tool("ztl extract " + dir + "/x.ztl " + dir + "/out");
    ASSERT_EQ(extract.status, 0) << extract.output;
    for (const auto& f : files) {
        SCOPED_TRACE(f.first);
        // Checked apart from the contents, so the empty entry has to exist as a file too.
        EXPECT_TRUE(std::filesystem::is_regular_file("out/" + f.first));
        EXPECT_EQ(read_file("out/" + f.first), f.second);
    }

    // Packing is deterministic.
    ASSERT_EQ(run_tool("ztl pack " + dir + "/assets " + dir + "/y.ztl").status, 0);
    EXPECT_EQ(read_file("x.ztl"), read_file("y.ztl"));
}

TEST_F(DataFileTest, ToolRefusesNamesLeavingTheTargetFolder) {
    std::string dir = dir_.string();
    // The names climb out directly, are absolute, climb out after first going down, contain an
    // empty path component, or are empty altogether.
    for (const char* name : {"../escaped", "/tmp/pluvos-absolute", "data/../../escaped", "data//x", ""}) {
        SCOPED_TRACE(name);
        // Entries from the round before would otherwise stay in the archive and could cause the
        // refusal instead of this name.
        data_clear_entries();
        data_mode = DATA_WRITE;
        // The harmless entry comes first, so all names have to be checked before the first file is
        // written.
        add_data("safe", "data/safe.txt", 4);
        add_data("evil", name, 4);
        testing::internal::CaptureStdout();
        write_datafile_to("bad.ztl");
        testing::internal::GetCapturedStdout();
        // The target is two levels deep, so "../escaped" and "data/../../escaped" would both end
        // up at out/escaped, inside the test's own folder.
        ToolRun extract = run_tool("ztl extract " + dir + "/bad.ztl " + dir + "/out/inner");
        EXPECT_EQ(extract.status, 1) << extract.output;
        EXPECT_NE(extract.output.find(std::string("Refusing to extract \"") + name + "\" from "),
                  std::string::npos)
            << extract.output;
        // Nothing was written, not even the harmless entry.
        EXPECT_FALSE(std::filesystem::exists("out/inner/data/safe.txt"));
        EXPECT_FALSE(std::filesystem::exists("out/escaped"));
        EXPECT_FALSE(std::filesystem::exists("escaped"));
    }
    EXPECT_FALSE(std::filesystem::exists("/tmp/pluvos-absolute"));
}

TEST_F(DataFileTest, ToolReportsBrokenDataFiles) {
    // 19 bytes of name with its NUL, then 0 and 2, form a valid 21-byte prefix. Only 4 bytes of
    // the block follow, fewer than its 16-byte header.
    write_file("broken.ztl", std::string("Zentrolu Data File\0\0\2HUFF", 25));
    std::string dir = dir_.string();
    for (const char* command : {"verify", "list"}) {
        ToolRun run = run_tool(std::string("ztl ") + command + " " + dir + "/broken.ztl");
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.output.find("Compressed block too short: 4 bytes"), std::string::npos)
            << run.output;
    }
    // A command without its file argument gives status 2, which sets wrong usage apart from the 1
    // for a broken file.
    EXPECT_EQ(run_tool("ztl verify").status, 2);
}
