// Where read mode finds the data file: the places in order, and reading the
// first one that holds a file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "data/datafile_fixture.h"
#include "support/death.h"
#include "util/data/datafile.h"

namespace {

// Relative to the folder the program is in: from /usr/games it leads to /usr/share/games/pluvos.
const char INSTALLED[] = "../share/games/pluvos";

// Puts the whole list into one string, a line per place, so that a single comparison covers count,
// order and all three fields, and a failure shows the full list.
std::string describe(const std::vector<DataFilePlace>& places) {
    std::string out;
    for (const DataFilePlace& p : places) out += p.path + " | " + p.shown + " | " + p.where + "\n";
    return out;
}

}  // namespace

TEST(DataFilePlaces, OrderAndFoldersFromTheProgramsOwnPath) {
    // The cases fix these rules: the working folder's path stays the relative "data.ztl" and only
    // its shown form is absolute; dots in the program's path are resolved; an empty or relative
    // program path drops both places derived from it; and a place that comes out the same as an
    // earlier one is listed once, as with "." for the data folder.
    const struct {
        const char* name;
        std::string working_folder, program, from_program;
        std::string expected;  // describe() of the places
    } cases[] = {
        {"installed under a prefix", "/home/viewer", "/opt/pluvos/games/pluvos", INSTALLED,
         "data.ztl | /home/viewer/data.ztl | the working folder\n"
         "/opt/pluvos/games/data.ztl | /opt/pluvos/games/data.ztl | beside the program\n"
         "/opt/pluvos/share/games/pluvos/data.ztl | /opt/pluvos/share/games/pluvos/data.ztl | "
         "the installed data folder\n"},
        {"dot-dots in the program's path", "/tmp/w", "/usr/games/../games/./pluvos", INSTALLED,
         "data.ztl | /tmp/w/data.ztl | the working folder\n"
         "/usr/games/data.ztl | /usr/games/data.ztl | beside the program\n"
         "/usr/share/games/pluvos/data.ztl | /usr/share/games/pluvos/data.ztl | "
         "the installed data folder\n"},
        {"started from its own folder", "/srv/demo/", "/srv/demo/pluvos", INSTALLED,
         "data.ztl | /srv/demo/data.ztl | the working folder\n"
         "/srv/share/games/pluvos/data.ztl | /srv/share/games/pluvos/data.ztl | "
         "the installed data folder\n"},
        {"data folder is the program's folder", "/home/viewer", "/opt/p/pluvos", ".",
         "data.ztl | /home/viewer/data.ztl | the working folder\n"
         "/opt/p/data.ztl | /opt/p/data.ztl | beside the program\n"},
        {"program unknown", "/home/viewer", "", INSTALLED,
         "data.ztl | /home/viewer/data.ztl | the working folder\n"},
        {"program path not absolute", "/home/viewer", "games/pluvos", INSTALLED,
         "data.ztl | /home/viewer/data.ztl | the working folder\n"},
        {"working folder unknown", "", "/usr/games/pluvos", INSTALLED,
         "data.ztl | data.ztl | the working folder\n"
         "/usr/games/data.ztl | /usr/games/data.ztl | beside the program\n"
         "/usr/share/games/pluvos/data.ztl | /usr/share/games/pluvos/data.ztl | "
         "the installed data folder\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(describe(datafile_places(c.working_folder, c.program, c.from_program)), c.expected)
            << c.name;
    }
}

class DataFileFirstFound : public DataFileTest {
protected:
    // A data file at `path` whose one entry "which" holds `tag`.
    static void make_datafile(const std::string& path, const std::string& tag) {
        // The path must contain a folder to create, which is why tests that write straight into
        // the working folder pass an absolute path.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        data_mode = DATA_WRITE;
        add_data(tag.data(), "which", int(tag.size()));
        write_datafile_to(path.c_str());
        // The written entry is dropped and read mode turned on, so a tag found later can only have
        // come from a data file.
        data_clear_entries();
        data_mode = DATA_READ;
    }

    // Places in three folders under the working folder, as datafile_places
    // gives them.
    std::vector<DataFilePlace> places() const {
        std::vector<DataFilePlace> out;
        for (const char* folder : {"working", "beside", "installed"}) {
            DataFilePlace p;
            // The path is relative and relies on the working folder SetUp entered, while the shown
            // form is absolute, as the failure report prints it.
            p.path = std::string(folder) + "/data.ztl";
            p.shown = (dir_ / p.path).string();
            p.where = folder;
            out.push_back(p);
        }
        return out;
    }

    static std::string loaded_tag() {
        int size = 0;
        char* bytes = get_data("which", &size);
        if (!bytes) return "<none>";
        // The size is passed because the entry's bytes need not end in a zero. The buffer belongs
        // to the caller, hence the copy and the free.
        std::string tag(bytes, size_t(size));
        free(bytes);
        return tag;
    }
};

TEST_F(DataFileFirstFound, TheFirstPlaceHoldingAFileIsRead) {
    const struct {
        bool working, beside, installed;
        const char* expected;
    } cases[] = {
        {true, true, true, "working"},
        {true, false, true, "working"},
        {false, true, true, "beside"},
        {false, false, true, "installed"},
    };
    for (const auto& c : cases) {
        // All cases share one working folder, so the previous case's files have to go: otherwise
        // the third case would still find "working" where it expects "beside".
        std::filesystem::remove_all(dir_ / "working");
        std::filesystem::remove_all(dir_ / "beside");
        std::filesystem::remove_all(dir_ / "installed");
        if (c.working) make_datafile("working/data.ztl", "working");
        if (c.beside) make_datafile("beside/data.ztl", "beside");
        if (c.installed) make_datafile("installed/data.ztl", "installed");
        data_clear_entries();
        read_datafile_first_found(places());
        EXPECT_EQ(loaded_tag(), c.expected);
        // Each data file holds a single entry, so a higher count would mean that more than one
        // place had been read.
        EXPECT_EQ(data_entry_count(), 1);
        data_clear_entries();
    }
}

TEST_F(DataFileFirstFound, AFolderNamedLikeTheDataFileIsPassedOver) {
    // Here data.ztl is itself a folder. On Linux, opening a folder for reading with fopen can
    // succeed, so a successful open alone does not prove that a place holds a file.
    std::filesystem::create_directories(dir_ / "working" / "data.ztl");
    make_datafile("installed/data.ztl", "installed");
    read_datafile_first_found(places());
    EXPECT_EQ(loaded_tag(), "installed");
}

TEST_F(DataFileFirstFound, AFileThatIsFoundButBrokenIsFatalWithoutLookingFurther) {
    // The 22 bytes cover the 19 header bytes and both version bytes, so the read fails on the
    // header's content and not on its length. The report quotes the first 18 characters, up to
    // "at". The good file in the later place would be loaded if the search went on after a broken
    // one.
    write_file("working/data.ztl", std::string("Not a data file at all", 22));
    make_datafile("installed/data.ztl", "installed");
    EXPECT_FATAL(read_datafile_first_found(places()),
                 "Unrecognized datafile header: Not a data file at");
}

TEST_F(DataFileFirstFound, NoneFoundNamesEveryPlaceAndExitsOne) {
    // The temporary folder has a new name in every run, so the expected report is put together
    // from it. The places must appear in search order, each with its label in brackets.
    const std::string root = dir_.string();
    EXPECT_FATAL(read_datafile_first_found(places()),
                 "Failed to open data file data.ztl for reading.\n"
                 "Looked in:\n"
                 "  " + root + "/working/data.ztl (working)\n"
                 "  " + root + "/beside/data.ztl (beside)\n"
                 "  " + root + "/installed/data.ztl (installed)\n");
}

TEST_F(DataFileFirstFound, ReadModeLooksInTheWorkingFolderFirst) {
    // The real places of this test program: the working folder comes first,
    // before anything beside the test program or in an installed folder.
    make_datafile((dir_ / "data.ztl").string(), "working folder");
    read_datafile();
    EXPECT_EQ(loaded_tag(), "working folder");
}

// Read on a thread beside the window: the same entries once waited for, and
// a broken file is reported by the waiting thread with the report the read
// made where it failed (its source line in the caption), exit status 1.
TEST_F(DataFileFirstFound, AReadBesideTheWindowGivesTheSameEntriesOrTheSameReport) {
    make_datafile((dir_ / "data.ztl").string(), "read beside");
    // The entries may be used only after finish has returned, as the read can still be running
    // until then.
    read_datafile_finish(read_datafile_start());
    EXPECT_EQ(loaded_tag(), "read beside");
    data_clear_entries();

    write_file("data.ztl", std::string("Not a data file at all", 22));
    // Start and finish both stand inside the statement so that the reading thread is created in
    // the child process: a fork carries over only the thread that calls it. The expected caption
    // names the file where the read failed, not the one that waits.
    EXPECT_FATAL(read_datafile_finish(read_datafile_start()),
                 "Error in file src/util/data/datafile_pack.cpp:");
    // Same broken file again, this time matched on the message, so the two checks together cover
    // caption and text.
    EXPECT_FATAL(read_datafile_finish(read_datafile_start()),
                 "Unrecognized datafile header: Not a data file at");

    // Nothing to read beside the window outside read mode.
    data_mode = DATA_LOOSE;
    // Null means that no read is under way, and finish has to accept it, so a caller can pair the
    // two calls without asking for the mode.
    EXPECT_EQ(read_datafile_start(), nullptr);
    read_datafile_finish(nullptr);
    data_mode = DATA_READ;
}
