// The release files made from the build the suite already has
// (scripts/make-packages.sh): the Debian package's fields and contents, its
// desktop entry, and the program unpacked from the package and from the
// portable archive, each started from an unrelated working folder, finding
// its data file and drawing the same frame as the build tree's program.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "install/install_support.h"

namespace {

const char SHOT_BEAT[] = "40";  // CityRise: models, shadows and effects

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

class ReleaseFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = fresh_folder("pluvos_release");
        ProcessResult r = process_run({std::string(PLUVOS_SOURCE_DIR) + "/scripts/make-packages.sh",
                                       build_folder(), folder_ + "/dist"},
                                      folder_, 300);
        made_ = lines_of(r.out);
        make_status_ = r.status;
        make_err_ = r.err;
        ProcessResult v = process_run({PLUVOS_BINARY, "--version"}, folder_, 30);
        std::smatch m;
        if (std::regex_search(v.out, m, std::regex("^pluvos ([0-9.]+)"))) version_ = m[1].str();
    }

    void SetUp() override {
        ASSERT_EQ(make_status_, 0) << make_err_;
        ASSERT_FALSE(version_.empty());
    }

    static std::string deb() { return folder_ + "/dist/pluvos_" + version_ + "_amd64.deb"; }
    static std::string tarball() {
        return folder_ + "/dist/pluvos-" + version_ + "-linux-x86_64.tar.gz";
    }

    // The build tree's shot of SHOT_BEAT, taken once for the suite.
    static const Picture& build_shot() {
        static Picture picture = [] {
            const std::string file = folder_ + "/build_shot.png";
            ProcessResult r = run_program(PLUVOS_BINARY, PLUVOS_DEMO_DIR,
                                          {"--shot", std::string(SHOT_BEAT) + "=" + file});
            EXPECT_EQ(r.status, 0) << r.err;
            return read_picture(file);
        }();
        return picture;
    }

    static std::string folder_;
    static std::string version_;
    static std::vector<std::string> made_;
    static int make_status_;
    static std::string make_err_;
};

std::string ReleaseFiles::folder_;
std::string ReleaseFiles::version_;
std::vector<std::string> ReleaseFiles::made_;
int ReleaseFiles::make_status_ = -1;
std::string ReleaseFiles::make_err_;

}  // namespace

TEST_F(ReleaseFiles, BothFilesAreNamedByVersion) {
    EXPECT_EQ(made_, (std::vector<std::string>{deb(), tarball()}));
    EXPECT_TRUE(std::filesystem::is_regular_file(deb()));
    EXPECT_TRUE(std::filesystem::is_regular_file(tarball()));
}

TEST_F(ReleaseFiles, PackageDependsOnRuntimeLibrariesOnly) {
    ProcessResult r = process_run({"dpkg-deb", "--field", deb()}, folder_, 60);
    ASSERT_EQ(r.status, 0) << r.err;
    std::map<std::string, std::string> fields;
    std::string last;
    for (const std::string& line : lines_of(r.out)) {
        if (!line.empty() && line[0] != ' ') {
            size_t colon = line.find(':');
            last = line.substr(0, colon);
            fields[last] = colon + 2 <= line.size() ? line.substr(colon + 2) : "";
        }
    }
    EXPECT_EQ(fields["Package"], "pluvos");
    EXPECT_EQ(fields["Version"], version_);
    EXPECT_EQ(fields["Architecture"], "amd64");
    EXPECT_EQ(fields["Section"], "games");
    const std::string depends = fields["Depends"];
    // The libraries the program is linked against, by their runtime packages.
    for (const char* package : {"libsdl1.2debian", "libglew2.2", "libgtk-3-0", "libtinyxml2.6.2v5",
                                "libftgl2", "libpng16-16", "libvorbisfile3", "libmpg123-0",
                                "libjpeg62-turbo", "libc6"}) {
        EXPECT_NE(depends.find(package), std::string::npos) << package << " in " << depends;
    }
    EXPECT_FALSE(std::regex_search(depends, std::regex("-dev\\b"))) << depends;
}

TEST_F(ReleaseFiles, PackageHoldsTheProgramDataMenuEntryIconsAndManualPage) {
    ProcessResult r = process_run({"dpkg-deb", "--contents", deb()}, folder_, 60);
    ASSERT_EQ(r.status, 0) << r.err;
    std::set<std::string> files;
    for (const std::string& line : lines_of(r.out)) {
        // "-rwxr-xr-x root/root 123 2026-12-17 00:31 ./usr/games/pluvos"
        EXPECT_NE(line.find(" root/root "), std::string::npos) << line;
        size_t path = line.find(" ./");
        if (path != std::string::npos && line[0] == '-') files.insert(line.substr(path + 3));
    }
    std::vector<std::string> expected = {
        "usr/games/pluvos",
        "usr/share/games/pluvos/data.ztl",
        "usr/share/applications/pluvos.desktop",
        "usr/share/man/man6/pluvos.6.gz",
        "usr/share/doc/pluvos/copyright",
        "usr/share/doc/pluvos/changelog.gz",
    };
    for (const char* size : {"16", "22", "24", "32", "48", "64", "128", "256"})
        expected.push_back(std::string("usr/share/icons/hicolor/") + size + "x" + size +
                           "/apps/pluvos.png");
    for (const std::string& file : expected) EXPECT_EQ(files.count(file), 1u) << file;
    EXPECT_EQ(files.size(), expected.size()) << r.out;
}

TEST_F(ReleaseFiles, UnpackedPackageStartsFromAnyFolderAndDrawsWhatTheBuildDraws) {
    const std::string root = fresh_folder("pluvos_unpacked");
    ProcessResult x = process_run({"dpkg", "-x", deb(), root}, folder_, 120);
    ASSERT_EQ(x.status, 0) << x.err;

    // The desktop entry is valid and starts the installed program.
    const std::string entry = root + "/usr/share/applications/pluvos.desktop";
    ProcessResult v = process_run({"desktop-file-validate", entry}, folder_, 60);
    EXPECT_EQ(v.status, 0) << v.out << v.err;
    EXPECT_EQ(v.out + v.err, "");
    // The icons are the sizes their folders name.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        std::string icon = root + "/usr/share/icons/hicolor/" + std::to_string(size) + "x" +
                           std::to_string(size) + "/apps/pluvos.png";
        Picture p = read_picture(icon);
        EXPECT_EQ(p.width, size) << icon;
        EXPECT_EQ(p.height, size) << icon;
    }

    const std::string elsewhere = fresh_folder("pluvos_unpacked_elsewhere");
    const std::string shot = elsewhere + "/unpacked.png";
    ProcessResult r = run_program(root + "/usr/games/pluvos", elsewhere,
                                  {"--shot", std::string(SHOT_BEAT) + "=" + shot});
    ASSERT_EQ(r.status, 0) << r.err;
    Picture unpacked = read_picture(shot);
    ASSERT_EQ(unpacked.width, 160);
    ASSERT_EQ(unpacked.height, 90);
    const Picture& built = build_shot();
    ASSERT_EQ(built.width, 160);
    EXPECT_TRUE(unpacked.rgba == built.rgba) << "the unpacked program drew another picture";
}

TEST_F(ReleaseFiles, PortableArchiveRunsBesideItsDataAndTellsViewersHow) {
    const std::string root = fresh_folder("pluvos_portable");
    ProcessResult t = process_run({"tar", "xzf", tarball(), "-C", root}, folder_, 120);
    ASSERT_EQ(t.status, 0) << t.err;
    const std::string dir = root + "/pluvos-" + version_;
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"pluvos", "data.ztl", "README.txt", "pluvos.6",
                                            "copyright"}));

    ProcessResult readme = process_run({"cat", dir + "/README.txt"}, folder_, 30);
    ProcessResult help = process_run({PLUVOS_BINARY, "--help"}, folder_, 30);
    // Every key of the help, the start command and an install line.
    const std::string keys = help.out.substr(help.out.find("\nkeys"));
    for (const std::string& line : lines_of(keys.substr(keys.find('\n', 1) + 1)))
        EXPECT_NE(readme.out.find(line), std::string::npos) << line;
    EXPECT_NE(readme.out.find("./pluvos-" + version_ + "/pluvos"), std::string::npos);
    EXPECT_TRUE(std::regex_search(readme.out, std::regex("sudo apt install [a-z0-9.+-]+ ")))
        << readme.out;
    EXPECT_EQ(readme.out.find('@'), std::string::npos) << "a placeholder was left";

    const std::string elsewhere = fresh_folder("pluvos_portable_elsewhere");
    const std::string shot = elsewhere + "/portable.png";
    ProcessResult r = run_program(dir + "/pluvos", elsewhere,
                                  {"--shot", std::string(SHOT_BEAT) + "=" + shot});
    ASSERT_EQ(r.status, 0) << r.err;
    Picture portable = read_picture(shot);
    ASSERT_EQ(portable.width, 160);
    EXPECT_TRUE(portable.rgba == build_shot().rgba) << "the archive's program drew another picture";
}
