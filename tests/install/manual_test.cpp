// The manual page pluvos(6), made at build time from the template and the
// program's --help: rendered by groff without warnings, it holds every
// option and key of the help with its description, and the sections a
// viewer looks for.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "install/install_support.h"

namespace {

// Runs of white space as one space.
std::string squeeze(const std::string& text) {
    std::string out;
    bool space = false;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\t') {
            space = true;
        } else {
            if (space && !out.empty()) out += ' ';
            space = false;
            out += c;
        }
    }
    return out;
}

// The page as plain text, lines long enough that nothing is wrapped or
// hyphenated; groff's warnings go to `warnings`.
std::string render_manual(std::string* warnings) {
    ProcessResult r = process_run({"groff", "-man", "-Tascii", "-P-cbou", "-rLL=1000n", "-ww",
                                   build_folder() + "/packaging/pluvos.6"},
                                  build_folder(), 60);
    EXPECT_EQ(r.status, 0) << r.err;
    *warnings = r.err;
    return r.out;
}

}  // namespace

TEST(ManualPage, RendersWithoutWarningsAndHasItsSections) {
    std::string warnings;
    std::string page = render_manual(&warnings);
    EXPECT_EQ(warnings, "");
    for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "KEYS",
                                "HEADLESS CAPTURE", "EXIT STATUS", "FILES", "ENVIRONMENT"}) {
        EXPECT_NE(page.find(std::string("\n") + section + "\n"), std::string::npos) << section;
    }
    ProcessResult v = process_run({PLUVOS_BINARY, "--version"}, build_folder(), 30);
    std::string version = v.out.substr(0, v.out.find('\n'));
    EXPECT_NE(page.find(version), std::string::npos) << version;
}

TEST(ManualPage, HoldsEveryOptionAndKeyOfTheHelpWithItsDescription) {
    std::string warnings;
    const std::string page = squeeze(render_manual(&warnings));
    ProcessResult help = process_run({PLUVOS_BINARY, "--help"}, build_folder(), 30);
    ASSERT_EQ(help.status, 0);

    // Entries "  TERM  DESCRIPTION", continued by deeper-indented lines.
    std::vector<std::string> entries;
    std::istringstream in(help.out);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("   ", 0) == 0 && !entries.empty()) {
            entries.back() += " " + line;
        } else if (line.rfind("  ", 0) == 0) {
            entries.push_back(line);
        }
    }
    ASSERT_GE(entries.size(), 25u);
    for (const std::string& entry : entries) {
        EXPECT_NE(page.find(squeeze(entry)), std::string::npos) << entry;
    }
    // The help's option names in the page's options and the keys in its keys.
    const size_t options = page.find(" OPTIONS "), keys = page.find(" KEYS ");
    const size_t capture = page.find(" HEADLESS CAPTURE ");
    ASSERT_TRUE(options < keys && keys < capture);
    EXPECT_NE(page.substr(options, keys - options).find("--loop A:B"), std::string::npos);
    EXPECT_NE(page.substr(keys, capture - keys).find("Page Up, Page Down"), std::string::npos);
}
