// The release files made from the build the suite already has
// (scripts/make-packages.sh): the Debian package's fields, contents, lintian
// verdict and desktop entry, and the program unpacked from the package and
// from the portable archive, each started from an unrelated working folder,
// finding its data file and drawing the same frame as the build tree's
// program. Packing takes a while, so one test makes the files once and
// checks them in turn.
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

// Runs the packing script once on the existing build and checks both release files it writes. The
// version read from the program fixes the expected file names, and a frame shot by the build
// tree's program is the reference for the unpacked copies. Each check_ helper takes the finished
// files and unpacks into temporary folders of its own, so the helpers do not depend on each
// other's order. A second test feeds the script bad maintainers and expects it to stop before
// writing anything.
const char SHOT_BEAT[] = "40";  // CityRise: models, shadows and effects
const int ICON_SIZES[] = {16, 22, 24, 32, 48, 64, 128, 256};

// A final line break adds no empty element: "a\nb\n" gives two lines. The comparison of the
// script's output with exactly two paths relies on this.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// Keeps only digits and dots, so "pluvos 4.5.6 (commit ...)" gives "4.5.6". Without a match the
// result is empty, which the caller must reject before it builds file names from it.
std::string version_of_build() {
    ProcessResult v = process_run({PLUVOS_BINARY, "--version"}, build_folder(), 30);
    std::smatch m;
    return std::regex_search(v.out, m, std::regex("^pluvos ([0-9.]+)")) ? m[1].str() : "";
}

// The shot of SHOT_BEAT by `program` started in `workdir`.
Picture shot_of(const std::string& program, const std::string& workdir, const std::string& file) {
    // The program runs in `workdir` while the picture is read from here, so `file` has to be an
    // absolute path. A failed run is only recorded; the caller then gets an empty picture and must
    // check its size.
    ProcessResult r = run_program(program, workdir, {"--shot", std::string(SHOT_BEAT) + "=" + file});
    EXPECT_EQ(r.status, 0) << program << "\n" << r.err;
    return read_picture(file);
}

// An ASSERT here, as in the other helpers, returns from the helper alone; the test carries on with
// the next check.
void check_control_fields(const std::string& deb, const std::string& version) {
    SCOPED_TRACE("control fields");
    ProcessResult r = process_run({"dpkg-deb", "--field", deb}, build_folder(), 60);
    ASSERT_EQ(r.status, 0) << r.err;
    std::map<std::string, std::string> fields;
    for (const std::string& line : lines_of(r.out)) {
        size_t colon = line.find(": ");
        // Lines that start with a space continue the field before and are skipped. "Version:
        // 4.5.6" has its colon at 7, so the name is the first 7 characters and the value starts at
        // 9.
        if (!line.empty() && line[0] != ' ' && colon != std::string::npos)
            fields[line.substr(0, colon)] = line.substr(colon + 2);
    }
    // A missing field reads as an empty string from the map, so it fails the comparison instead of
    // throwing.
    EXPECT_EQ(fields["Package"], "pluvos");
    EXPECT_EQ(fields["Version"], version);
    EXPECT_EQ(fields["Architecture"], "amd64");
    EXPECT_EQ(fields["Section"], "games");
    const std::string depends = fields["Depends"];
    // The libraries the program is linked against, by their runtime packages.
    for (const char* package : {"libsdl1.2debian", "libglew2.2", "libgtk-3-0", "libtinyxml2.6.2v5",
                                "libftgl2", "libpng16-16", "libvorbisfile3", "libmpg123-0",
                                "libjpeg62-turbo", "libc6"}) {
        // A plain substring search, so version bounds after a package name do not matter.
        EXPECT_NE(depends.find(package), std::string::npos) << package << " in " << depends;
    }
    EXPECT_FALSE(std::regex_search(depends, std::regex("-dev\\b"))) << depends;
}

void check_contents(const std::string& deb) {
    SCOPED_TRACE("contents");
    ProcessResult r = process_run({"dpkg-deb", "--contents", deb}, build_folder(), 60);
    ASSERT_EQ(r.status, 0) << r.err;
    std::set<std::string> files;
    for (const std::string& line : lines_of(r.out)) {
        // "-rwxr-xr-x root/root 123 2026-12-17 00:31 ./usr/games/pluvos"
        EXPECT_NE(line.find(" root/root "), std::string::npos) << line;
        size_t path = line.find(" ./");
        // Only regular files, whose mode starts with '-', are collected; folders are left out.
        // Skipping the three characters of " ./" leaves paths such as "usr/games/pluvos".
        if (path != std::string::npos && line[0] == '-') files.insert(line.substr(path + 3));
    }
    std::set<std::string> expected = {
        "usr/games/pluvos",
        "usr/share/games/pluvos/data.ztl",
        "usr/share/applications/pluvos.desktop",
        "usr/share/man/man6/pluvos.6.gz",
        "usr/share/doc/pluvos/copyright",
        "usr/share/doc/pluvos/changelog.gz",
    };
    for (int size : ICON_SIZES) {
        std::string n = std::to_string(size);
        expected.insert("usr/share/icons/hicolor/" + n + "x" + n + "/apps/pluvos.png");
    }
    // Compared as whole sets: a file too many fails as well as a missing one. Six fixed paths and
    // eight icons make 14, so a new installed file must be added above.
    EXPECT_EQ(files, expected);
}

void check_lintian(const std::string& deb) {
    SCOPED_TRACE("lintian");
    // Neither errors nor warnings (informational tags are allowed: the
    // suite's build lacks the release's hardening flags).
    ProcessResult r = process_run({"lintian", "--fail-on", "error,warning", deb}, build_folder(), 300);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // The multiline flag lets ^ match at each line of the report, not just at its start.
    EXPECT_FALSE(std::regex_search(r.out, std::regex("^[EW]: ", std::regex::multiline))) << r.out;
}

void check_unpacked_package(const std::string& deb, const Picture& built) {
    SCOPED_TRACE("unpacked package");
    TempFolder root("pluvos-unpacked");
    // Only extracts the files under the root folder; nothing is installed on the system.
    ProcessResult x = process_run({"dpkg", "-x", deb, root.path}, build_folder(), 120);
    ASSERT_EQ(x.status, 0) << x.err;

    // The desktop entry is valid and names the installed program.
    const std::string entry = root.path + "/usr/share/applications/pluvos.desktop";
    ProcessResult v = process_run({"desktop-file-validate", entry}, build_folder(), 60);
    EXPECT_EQ(v.status, 0) << v.out << v.err;
    EXPECT_EQ(v.out + v.err, "");
    // With -x the whole line must match, so an Exec line with added arguments fails too.
    ProcessResult e = process_run({"grep", "-x", "Exec=/usr/games/pluvos", entry}, build_folder(), 30);
    EXPECT_EQ(e.status, 0) << "the entry does not start /usr/games/pluvos";
    // Each icon is the size its folder names.
    for (int size : ICON_SIZES) {
        std::string n = std::to_string(size);
        std::string icon = root.path + "/usr/share/icons/hicolor/" + n + "x" + n + "/apps/pluvos.png";
        // An unreadable icon comes back as 0 x 0 and fails the size checks.
        Picture p = read_picture(icon);
        EXPECT_EQ(p.width, size) << icon;
        EXPECT_EQ(p.height, size) << icon;
    }

    // A fresh, empty working folder, so the program cannot pick up a data file from there.
    TempFolder elsewhere("pluvos-elsewhere");
    Picture unpacked = shot_of(root.path + "/usr/games/pluvos", elsewhere.path,
                               elsewhere.path + "/unpacked.png");
    // The size comes first because a failed shot yields an empty picture. The pixels are then
    // compared byte for byte, with no tolerance.
    ASSERT_EQ(unpacked.width, 160);
    ASSERT_EQ(unpacked.height, 90);
    EXPECT_TRUE(unpacked.rgba == built.rgba) << "the unpacked program drew another picture";
}

void check_portable_archive(const std::string& tarball, const std::string& version,
                            const Picture& built) {
    SCOPED_TRACE("portable archive");
    TempFolder root("pluvos-portable");
    ProcessResult t = process_run({"tar", "xzf", tarball, "-C", root.path}, build_folder(), 120);
    ASSERT_EQ(t.status, 0) << t.err;
    const std::string dir = root.path + "/pluvos-" + version;
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"pluvos", "data.ztl", "README.txt", "pluvos.6",
                                            "copyright"}));

    // The README tells how to start it, every key of the help, and what to
    // install.
    ProcessResult readme = process_run({"cat", dir + "/README.txt"}, build_folder(), 30);
    ProcessResult help = process_run({PLUVOS_BINARY, "--help"}, build_folder(), 30);
    size_t keys = help.out.find("\nkeys");
    ASSERT_NE(keys, std::string::npos);
    // `keys` is the line break before the heading, so the search from keys + 1 finds the end of
    // the heading line. Everything after that, to the end of the help, counts as key lines.
    std::vector<std::string> key_lines = lines_of(help.out.substr(help.out.find('\n', keys + 1) + 1));
    ASSERT_FALSE(key_lines.empty());
    for (const std::string& line : key_lines)
        EXPECT_NE(readme.out.find(line), std::string::npos) << line;
    EXPECT_NE(readme.out.find("./pluvos-" + version + "/pluvos"), std::string::npos);
    std::smatch install;
    // Wants at least two package names, separated by single spaces, on one line.
    ASSERT_TRUE(std::regex_search(readme.out, install,
                                  std::regex("sudo apt install ([a-z0-9.+-]+( [a-z0-9.+-]+)+)\n")))
        << readme.out;
    // The added spaces let the first and last names match too, and only as whole words.
    EXPECT_NE((" " + install[1].str() + " ").find(" libsdl1.2debian "), std::string::npos)
        << install[0];
    // Any '@' fails, so the README cannot hold a mail address either.
    EXPECT_EQ(readme.out.find('@'), std::string::npos) << "a placeholder was left";

    TempFolder elsewhere("pluvos-elsewhere");
    Picture portable = shot_of(dir + "/pluvos", elsewhere.path, elsewhere.path + "/portable.png");
    ASSERT_EQ(portable.width, 160);
    EXPECT_TRUE(portable.rgba == built.rgba) << "the archive's program drew another picture";
}

}  // namespace

TEST(ReleaseFiles, PackagesOfTheBuildInstallAndRunFromAnyFolder) {
    const std::string version = version_of_build();
    ASSERT_FALSE(version.empty());
    TempFolder dist("pluvos-dist");
    ProcessResult made = process_run(
        {std::string(PLUVOS_SOURCE_DIR) + "/scripts/make-packages.sh", build_folder(), dist.path},
        build_folder(), 300);
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string deb = dist.path + "/pluvos_" + version + "_amd64.deb";
    const std::string tarball = dist.path + "/pluvos-" + version + "-linux-x86_64.tar.gz";
    // The script's standard output must be these two paths in this order and nothing else.
    EXPECT_EQ(lines_of(made.out), (std::vector<std::string>{deb, tarball}));

    check_control_fields(deb, version);
    check_contents(deb);
    check_lintian(deb);

    TempFolder shots("pluvos-build-shot");
    // The reference shot runs in the demo folder, and its size is checked before the copies are
    // compared with it.
    Picture built = shot_of(PLUVOS_BINARY, PLUVOS_DEMO_DIR, shots.path + "/built.png");
    ASSERT_EQ(built.width, 160);
    ASSERT_EQ(built.height, 90);
    check_unpacked_package(deb, built);
    check_portable_archive(tarball, version, built);
}

TEST(ReleaseFiles, AMaintainerThatIsNotOneNameAndAddressIsRefused) {
    // The maintainer goes into the package's control file as it is: a line
    // break would let it add fields of its own.
    for (const char* maintainer :
         {"Pluvos <dev@example.org>\nDepends: something-else", "nobody", "Name <no-address>"}) {
        // A new folder for each case, so the check for emptiness speaks of this run alone.
        TempFolder dist("pluvos-dist-refused");
        ProcessResult r = process_run(
            {std::string(PLUVOS_SOURCE_DIR) + "/scripts/make-packages.sh", build_folder(), dist.path},
            build_folder(), 60, {std::string("PLUVOS_MAINTAINER=") + maintainer});
        EXPECT_EQ(r.status, 1) << maintainer;
        EXPECT_NE(r.err.find("make-packages: no maintainer: set PLUVOS_MAINTAINER"),
                  std::string::npos)
            << r.err;
        EXPECT_TRUE(std::filesystem::is_empty(dist.path)) << maintainer;
    }
}
