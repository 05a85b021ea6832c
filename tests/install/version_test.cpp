// --version: the project's version and the git commit the program was built
// from; the script that makes that text, run on source trees of each kind.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "install/install_support.h"

namespace {

// Runs cmake/build_info.cmake on `source_dir` and returns the version text
// of the source it writes (the string build_version_text returns).
std::string build_info_text(const std::string& source_dir, const std::string& out_dir) {
    const std::string output = out_dir + "/build_info.cpp";
    ProcessResult r = process_run({"cmake", "-DSOURCE_DIR=" + source_dir, "-DOUTPUT=" + output,
                                   "-DVERSION=4.5.6", "-P",
                                   std::string(PLUVOS_SOURCE_DIR) + "/cmake/build_info.cmake"},
                                  out_dir, 60);
    EXPECT_EQ(r.status, 0) << r.err;
    std::smatch m;
    std::string source;
    if (FILE* fp = fopen(output.c_str(), "rb")) {
        char buffer[4096];
        size_t got;
        while ((got = fread(buffer, 1, sizeof(buffer), fp)) > 0) source.append(buffer, got);
        fclose(fp);
    }
    static const std::regex definition("build_version_text\\(\\) \\{ return \"([^\"]*)\"; \\}");
    return std::regex_search(source, m, definition) ? m[1].str() : "<no definition>";
}

void git(const std::string& dir, const std::vector<std::string>& args, std::string* out = nullptr) {
    std::vector<std::string> argv = {"git", "-C", dir, "-c", "user.name=Test",
                                     "-c", "user.email=test@example.org"};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessResult r = process_run(argv, dir, 60);
    ASSERT_EQ(r.status, 0) << r.err;
    if (out) *out = r.out.substr(0, r.out.find('\n'));
}

}  // namespace

TEST(Version, NamesTheProjectsVersionAndTheCommit) {
    ProcessResult r = process_run({PLUVOS_BINARY, "--version"}, PLUVOS_DEMO_DIR, 30);
    EXPECT_EQ(r.status, 0);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(
        r.out, m, std::regex("pluvos ([0-9.]+)( \\(commit [0-9a-f]{12}(, modified)?\\))?\n")))
        << r.out;
    EXPECT_EQ(m[1].str(), PLUVOS_VERSION);
    // Built from a git checkout, the commit is named.
    if (std::filesystem::exists(std::string(PLUVOS_SOURCE_DIR) + "/.git")) {
        EXPECT_TRUE(m[2].matched) << r.out;
    }
}

TEST(Version, TextFromEachKindOfSourceTree) {
    TempFolder folder("pluvos-build-info");
    const std::string top = folder.path;
    const std::string out = top + "/out";
    std::filesystem::create_directories(out);

    // An unpacked source archive: the version alone.
    const std::string plain = top + "/plain";
    std::filesystem::create_directories(plain);
    EXPECT_EQ(build_info_text(plain, out), "4.5.6");

    // A git checkout: the commit, and whether tracked files were changed.
    const std::string repo = top + "/repo";
    std::filesystem::create_directories(repo);
    git(repo, {"init", "-q"});
    write_bytes(repo + "/file.txt", "one\n");
    git(repo, {"add", "file.txt"});
    git(repo, {"commit", "-q", "-m", "first"});
    std::string commit;
    git(repo, {"rev-parse", "--short=12", "HEAD"}, &commit);
    ASSERT_EQ(commit.size(), 12u);
    EXPECT_EQ(build_info_text(repo, out), "4.5.6 (commit " + commit + ")");
    write_bytes(repo + "/untracked.txt", "not part of the build's commit\n");
    EXPECT_EQ(build_info_text(repo, out), "4.5.6 (commit " + commit + ")");
    write_bytes(repo + "/file.txt", "two\n");
    EXPECT_EQ(build_info_text(repo, out), "4.5.6 (commit " + commit + ", modified)");

    // A source archive unpacked inside some other checkout does not take
    // that checkout's commit.
    const std::string nested = repo + "/unpacked";
    std::filesystem::create_directories(nested);
    EXPECT_EQ(build_info_text(nested, out), "4.5.6");
}
