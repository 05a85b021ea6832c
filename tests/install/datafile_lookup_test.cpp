// The program finds its data file from an unrelated working folder: in the
// working folder first, then beside the program, then in the installed data
// folder found from the program's own place; none found names every place
// and ends with status 1. Each place holds a data file whose header text
// names the place, so the header report shows which one was read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "install/install_support.h"

namespace {

// A copy of the program at PREFIX/games/pluvos and an empty working folder
// PREFIX/work, as an installation under an arbitrary prefix; removed with
// the object.
struct Installation {
    TempFolder prefix;
    std::string program, working;
    explicit Installation(const std::string& name) : prefix("pluvos-lookup-" + name) {
        program = prefix.path + "/games/pluvos";
        working = prefix.path + "/work";
        std::filesystem::create_directories(prefix.path + "/games");
        std::filesystem::create_directories(working);
        std::filesystem::copy_file(PLUVOS_BINARY, program);
    }
    std::string working_file() const { return working + "/data.ztl"; }
    std::string beside_file() const { return prefix.path + "/games/data.ztl"; }
    std::string installed_file() const { return prefix.path + "/share/games/pluvos/data.ztl"; }
};

// 32 bytes that start with `tag` where the data file's header text belongs.
std::string tagged_datafile(const std::string& tag) {
    std::string bytes = tag;
    bytes.resize(32, '\0');
    return bytes;
}

}  // namespace

TEST(DataFileLookup, TheFirstPlaceHoldingADataFileIsRead) {
    const struct {
        const char* name;
        bool working, beside, installed;
        const char* read;
    } cases[] = {
        {"all", true, true, true, "WORKING FOLDER"},
        {"beside", false, true, true, "BESIDE PROGRAM"},
        {"installed", false, false, true, "INSTALLED FOLDER"},
    };
    for (const auto& c : cases) {
        Installation in(c.name);
        if (c.working) write_bytes(in.working_file(), tagged_datafile("WORKING FOLDER"));
        if (c.beside) write_bytes(in.beside_file(), tagged_datafile("BESIDE PROGRAM"));
        if (c.installed) write_bytes(in.installed_file(), tagged_datafile("INSTALLED FOLDER"));
        ProcessResult r = run_program(in.program, in.working, {"--shot", "0=never.png"}, 120);
        EXPECT_EQ(r.status, 1) << c.name << "\n" << r.err;
        EXPECT_NE(r.err.find(std::string("Unrecognized datafile header: ") + c.read + "\n"),
                  std::string::npos)
            << c.name << "\n" << r.err;
    }
}

TEST(DataFileLookup, NoDataFileAnywhereNamesEveryPlaceAndExitsOne) {
    Installation in("none");
    ProcessResult r = run_program(in.program, in.working, {"--shot", "0=never.png"}, 120);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("Failed to open data file data.ztl for reading.\n"
                         "Looked in:\n"
                         "  " + in.working_file() + " (the working folder)\n"
                         "  " + in.beside_file() + " (beside the program)\n"
                         "  " + in.installed_file() + " (the installed data folder)\n"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(in.working + "/never.png"));
}

TEST(DataFileLookup, LooseModeReadsTheWorkingFolderOnly) {
    // The loose files and the data file lie beside the program; a loose run
    // from an empty working folder must not take them from there.
    Installation in("loose");
    std::filesystem::create_directory_symlink(std::string(PLUVOS_DEMO_DIR) + "/data",
                                              in.prefix.path + "/games/data");
    std::filesystem::copy_file(std::string(PLUVOS_DEMO_DIR) + "/data.ztl", in.beside_file());
    ProcessResult r = run_program(in.program, in.working, {"--loose", "--shot", "0=never.png"}, 120);
    // The first loose file wanted, the loading screen's logo, is missing.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("Failed to load texture data/common/images/zentrolu_logo_transp.png"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(in.working + "/never.png"));
}
