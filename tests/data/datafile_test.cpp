// The file-access layer: modes, look-ups, collection, duplicates, text mode,
// the XML hook, and writing then reading back the data file.
#include "util/data/datafile.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/death.h"
#include "data/datafile_fixture.h"
#include "data/payloads.h"

namespace {

// Running count shared by every test that installs count_hook. Nothing in this code resets it
// between tests, so a test must set it to 0 before it starts measuring.
int hook_calls = 0;
void count_hook() { ++hook_calls; }

// Copies exactly size bytes, so embedded NUL bytes survive, then frees the buffer. Ownership
// passes in here: the caller must not touch the pointer afterwards, and it must come from malloc.
std::string take(char* buffer, int size) {
    std::string out(buffer, size_t(size));
    free(buffer);
    return out;
}

// load_file's bytes as a string ("<null>" when it returns null).
std::string load(const char* path, const char* mode, bool terminator) {
    // Starts at -1 so that a loader which returns a buffer but forgets the size is noticed:
    // size_t(-1) makes the string constructor in take() throw.
    int size = -1;
    char* buffer = load_file(path, mode, terminator, &size);
    return buffer ? take(buffer, size) : "<null>";
}

// The report lines after their timestamps, each checked for the
// "%04d-%02d-%02d %2d:%02d:%02d:%03d " format.
std::vector<std::string> report_texts(const std::string& report) {
    std::vector<std::string> texts;
    size_t start = 0;
    while (start < report.size()) {
        size_t end = report.find('\n', start);
        // On a last line without a newline, end is npos. The count is then far too large, and
        // substr clips it to the end of the report.
        std::string line = report.substr(start, end - start);
        start = end == std::string::npos ? report.size() : end + 1;
        // sscanf reaches %n only after all seven numbers have matched, so used needs its own 0 for
        // lines that fail earlier.
        int y, mo, d, h, mi, sec, ms, used = 0;
        EXPECT_EQ(sscanf(line.c_str(), "%4d-%2d-%2d %2d:%2d:%2d:%3d%n", &y, &mo, &d, &h, &mi,
                         &sec, &ms, &used),
                  7)
            << line;
        // The date takes 10 characters, the space 1 and the time 12 (2+1+2+1+2+1+3), which makes
        // 23. The message text therefore starts at index 24, after one more space.
        EXPECT_EQ(used, 23) << line;
        EXPECT_EQ(line[23], ' ') << line;
        // The checks above do not stop the loop. A line shorter than 24 characters makes substr
        // throw, which still fails the test.
        texts.push_back(line.substr(24));
    }
    return texts;
}

struct Entry {
    std::string name;
    std::string bytes;
};

// Called once to write the entries and again to compare them after reading, so it must build the
// same list each time. The fixed seed 9 takes care of that for the shuffled payload.
std::vector<Entry> sample_entries() {
    std::string all_values;
    // v is an int because a byte-sized counter would wrap to 0 before reaching 256 and the loop
    // would never end.
    for (int v = 0; v < 256; ++v) all_values += char(v);
    std::vector<uint8_t> skewed = fibonacci_payload(24, 9);  // 23-bit codes
    return {
        {"data/empty.bin", ""},
        {"data/one byte.bin", "x"},
        {"data/common/shaders/name with spaces.vert", "void main() {}\n"},
        {"data/all values.bin", all_values},
        {"data/skewed.bin", std::string(skewed.begin(), skewed.end())},
        {"data/zero.bin", std::string(1, '\0')},
    };
}

}  // namespace

TEST_F(DataFileTest, WriteThenReadReproducesEveryEntry) {
    write_file("data/loose.txt", "loose file\n");
    write_file("data/images/stream.bin", "opened as a stream");
    data_mode = DATA_WRITE;
    // These six entries take positions 0 to 5. The two files fetched below become entries 6 and 7,
    // which is why the report names them in lines[7] and lines[8], after the heading.
    for (const Entry& e : sample_entries()) add_data(e.bytes.data(), e.name.c_str(), int(e.bytes.size()));
    int size = 0;
    // The buffer itself is not needed: in write mode the load also collects the file as an entry.
    // The text has 11 bytes and the requested terminator makes it 12, and that length is what the
    // archive stores.
    free(load_file("data/loose.txt", "rb", true, &size));
    EXPECT_EQ(size, 12);
    FILE* fp = open_file("data/images/stream.bin");
    ASSERT_NE(fp, nullptr);
    EXPECT_EQ(read_stream(fp), "opened as a stream");
    fclose(fp);
    testing::internal::CaptureStdout();
    write_datafile();
    std::string report = testing::internal::GetCapturedStdout();

    // Reports: each line starts with the timestamp.
    std::vector<std::string> lines = report_texts(report);
    // One heading, eight files (six added, one loaded, one opened as a stream) and five closing
    // lines. ASSERT is needed because the lines up to index 13 are read below.
    ASSERT_EQ(lines.size(), 1u + 8u + 5u);
    EXPECT_EQ(lines[0], "Writing datafile data.ztl:");
    EXPECT_EQ(lines[1], "..file: data/empty.bin, 0 bytes");
    EXPECT_EQ(lines[7], "..file: data/loose.txt, 12 bytes");
    EXPECT_EQ(lines[8], "..file: data/images/stream.bin, 18 bytes");
    EXPECT_EQ(lines[9].rfind("Done writing datafile \"data.ztl\"", 0), 0u) << lines[9];
    EXPECT_EQ(lines[10].rfind(" ..original file size:  ", 0), 0u) << lines[10];
    EXPECT_EQ(lines[13].rfind(" ..compression rate:     ", 0), 0u) << lines[13];
    std::string file = read_file("data.ztl");
    ASSERT_GT(file.size(), 21u);
    // The explicit length 19 keeps the NUL after the 18 visible characters in the comparison. Two
    // more bytes, 0 and 2, complete the 21-byte prefix, and the size check above makes indexing
    // them valid.
    EXPECT_EQ(file.compare(0, 19, std::string("Zentrolu Data File\0", 19)), 0);
    EXPECT_EQ(file[19], 0);
    EXPECT_EQ(file[20], 2);

    std::vector<std::string> written_names;
    // The names are copied out before the entries are cleared, because they are what the reloaded
    // list is compared with, order included.
    for (const DataEntry& e : data_entries()) written_names.push_back(e.name);
    data_clear_entries();
    data_mode = DATA_READ;
    read_datafile();
    ASSERT_EQ(data_entry_count(), int(written_names.size()));
    for (int i = 0; i < data_entry_count(); ++i) {
        EXPECT_EQ(data_entries()[i].name, written_names[i]);
        // Reading the archive must not count as using an entry. The flags start unset, and the
        // look-ups below have to set each of them for the final count to match.
        EXPECT_FALSE(data_entries()[i].used);
    }
    for (const Entry& e : sample_entries()) {
        SCOPED_TRACE(e.name);
        // Starting at -1 shows that the size is really written for the empty entry too, where 0 is
        // expected. That entry must also come back as a non-null buffer.
        int got = -1;
        char* buffer = get_data(e.name.c_str(), &got);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(take(buffer, got), e.bytes);
    }
    // The stored terminator comes back with the bytes.
    char* loose = load_file("data/loose.txt", "rb", true, &size);
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(take(loose, size), std::string("loose file\n\0", 12));
    fp = open_file("data/images/stream.bin");
    ASSERT_NE(fp, nullptr);
    EXPECT_EQ(read_stream(fp), "opened as a stream");
    fclose(fp);
    // Six entries were fetched with get_data, one with load_file and one with open_file, so all
    // three ways of reading have to mark their entry as used.
    EXPECT_EQ(data_used_entry_count(), data_entry_count());
}

TEST_F(DataFileTest, ReadModeMatchesNamesExactly) {
    data_mode = DATA_WRITE;
    // Stored with a capital S in "Shaders". The file written to disk below has the lower-case
    // spelling, so a fallback to disk would show up on the first name tried.
    add_data("abc", "data/common/Shaders/x.vert", 3);
    write_datafile();
    data_clear_entries();
    data_mode = DATA_READ;
    read_datafile();
    write_file("data/common/shaders/x.vert", "on disk");  // never consulted
    set_data_access_hook(count_hook);
    hook_calls = 0;
    // Each name differs from the stored one in a single way: case in the middle, case at the
    // start, backslashes, or a trailing space. None may be normalised into a match.
    for (const char* name : {"data/common/shaders/x.vert", "DATA/common/Shaders/x.vert",
                             "data\\common\\Shaders\\x.vert", "data/common/Shaders/x.vert "}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(load_file(name, "rb", false, nullptr), nullptr);
        EXPECT_EQ(open_file(name), nullptr);
        EXPECT_EQ(get_data(name, nullptr), nullptr);
    }
    // A failed look-up neither calls the hook nor marks an entry as used. The one exact load below
    // then moves both counts from 0 to 1.
    EXPECT_EQ(hook_calls, 0);
    EXPECT_EQ(data_used_entry_count(), 0);
    EXPECT_EQ(load("data/common/Shaders/x.vert", "rb", false), "abc");
    EXPECT_EQ(hook_calls, 1);
    EXPECT_EQ(data_used_entry_count(), 1);
}

TEST_F(DataFileTest, WriteModeStoresDuplicatesOnce) {
    write_file("data/a.txt", "first");
    write_file("data/b.png", "image bytes");
    data_mode = DATA_WRITE;
    set_data_access_hook(count_hook);
    hook_calls = 0;
    int size = 0;
    free(load_file("data/a.txt", "rb", false, &size));
    FILE* fp = open_file("data/b.png");
    fclose(fp);
    add_data("xyz", "scene/field", 3);
    // One call for each new entry, whichever of the three functions brought it in.
    EXPECT_EQ(hook_calls, 3);

    write_file("data/a.txt", "changed on disk");
    // Capture starts after the first round of calls, so the messages searched below can only come
    // from the repeats.
    testing::internal::CaptureStdout();
    char* again = load_file("data/a.txt", "rb", false, &size);
    fp = open_file("data/b.png");
    add_data("other", "scene/field", 5);
    std::string out = testing::internal::GetCapturedStdout();
    // The second call still returns what is on disk now.
    EXPECT_EQ(take(again, size), "changed on disk");
    EXPECT_EQ(read_stream(fp), "image bytes");
    fclose(fp);
    for (const char* name : {"data/a.txt", "data/b.png", "scene/field"})
        EXPECT_NE(out.find(std::string("[DATA] Skipping duplicate entry for ") + name + "\n"),
                  std::string::npos)
            << out;
    EXPECT_EQ(hook_calls, 3);  // duplicates do not redraw
    ASSERT_EQ(data_entry_count(), 3);
    // The first contents win: the archive keeps "first" and "xyz", although the repeated calls
    // brought "changed on disk" and "other". In write mode a returned buffer can therefore differ
    // from the stored entry.
    EXPECT_EQ(std::string(data_entries()[0].data.begin(), data_entries()[0].data.end()), "first");
    EXPECT_EQ(std::string(data_entries()[2].data.begin(), data_entries()[2].data.end()), "xyz");
}

TEST_F(DataFileTest, TextModeFoldsCrLfAndStoresTheFoldedLength) {
    write_file("data/shader.vert", "line one\r\nline two\r\nlone\rcr\r\n");
    data_mode = DATA_WRITE;
    int size = 0;
    char* text = load_file("data/shader.vert", "rt", true, &size);
    // The file has 29 bytes. Folding drops the \r of three \r\n pairs, which leaves 26, and the
    // terminator makes 27. The \r between "lone" and "cr" has no \n after it and stays.
    std::string expected("line one\nline two\nlone\rcr\n\0", 27);
    EXPECT_EQ(take(text, size), expected);
    ASSERT_EQ(data_entry_count(), 1);
    EXPECT_EQ(data_entries()[0].size, 27);
    // Binary mode keeps every byte.
    data_mode = DATA_LOOSE;
    EXPECT_EQ(load("data/shader.vert", "rb", false),
              "line one\r\nline two\r\nlone\rcr\r\n");
}

TEST_F(DataFileTest, LooseModeReadsDiskAndCollectsNothing) {
    write_file("data/music.ogg", "OggS");
    EXPECT_EQ(load("data/music.ogg", "rb", false), "OggS");
    EXPECT_EQ(load("data/missing.ogg", "rb", false), "<null>");
    // A missing file gives null here. The same call in write mode is fatal, as
    // MisuseAndMissingFilesAreFatal expects.
    EXPECT_EQ(open_file("data/missing.png"), nullptr);
    FILE* fp = open_file("data/music.ogg");
    ASSERT_NE(fp, nullptr);
    fclose(fp);
    EXPECT_EQ(data_entry_count(), 0);
}

// A name that a loader lower-cased finds the one file of its folder that
// differs only in case; the entry keeps the lower-case name, so read mode
// finds it under that name. A name that exists as written is left alone.
TEST_F(DataFileTest, CaseMatchReadsTheDiskFileUnderTheRequestedName) {
    write_file("data/models/Rusty Metal Plate.PNG", "plate");
    write_file("data/models/exact.png", "exact");
    write_file("data/models/EXACT.png", "upper");
    for (DataMode mode : {DATA_LOOSE, DATA_WRITE}) {
        data_clear_entries();
        data_mode = mode;
        // Without a match call the lower-case name is not found. This must hold in the second
        // round as well, so the reset at the top of the loop also has to forget the match made in
        // the first. It relies on a file system that distinguishes case.
        EXPECT_EQ(load("data/models/rusty metal plate.png", "rb", false), "<null>");
        data_match_file_case("data/models/rusty metal plate.png");
        data_match_file_case("data/models/exact.png");
        // Asking for a name with no counterpart is not an error. It changes nothing, and the later
        // load still returns null.
        data_match_file_case("data/models/missing.png");
        EXPECT_EQ(load("data/models/rusty metal plate.png", "rb", false), "plate");
        FILE* fp = open_file("data/models/rusty metal plate.png");
        ASSERT_NE(fp, nullptr);
        fclose(fp);
        EXPECT_EQ(load("data/models/exact.png", "rb", false), "exact");
        EXPECT_EQ(load("data/models/missing.png", "rb", false), "<null>");
    }
    // Write mode stored the texture under its lower-case name only.
    std::vector<std::string> names;
    for (const DataEntry& e : data_entries()) names.push_back(e.name);
    // In the write round the texture was both loaded and opened, yet it appears once because the
    // second access is a duplicate. Failed loads leave no entry.
    EXPECT_EQ(names, (std::vector<std::string>{"data/models/rusty metal plate.png", "data/models/exact.png"}));
    write_datafile_to("case.ztl");
    data_clear_entries();
    data_mode = DATA_READ;
    read_datafile_from("case.ztl");
    EXPECT_EQ(load("data/models/rusty metal plate.png", "rb", false), "plate");
    // Read mode knows only the requested name. The spelling used on disk was never stored, so it
    // is not found even though the file is still there.
    EXPECT_EQ(load("data/models/Rusty Metal Plate.PNG", "rb", false), "<null>");
}

TEST_F(DataFileTest, ReadModeStreamsComeFromTemporaryFiles) {
    data_mode = DATA_WRITE;
    add_data("<a/>", "data/x.xml", 4);
    add_data("<b/>", "data/y.xml", 4);
    write_datafile();
    remove_temp_files();
    data_clear_entries();
    data_mode = DATA_READ;
    read_datafile();
    // Taken as a baseline so that the count below measures only the files made by the two
    // open_file calls.
    size_t before = platform_temp_file_count();
    FILE* a = open_file("data/x.xml");
    FILE* b = open_file("data/y.xml");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // a is read after b has been opened, so one temporary file shared by both streams would show
    // the wrong text here.
    EXPECT_EQ(read_stream(a), "<a/>");
    EXPECT_EQ(platform_temp_file_count(), before + 2);
    // Both streams are closed before their temporary files are removed.
    fclose(a);
    fclose(b);
    remove_temp_files();
    EXPECT_EQ(platform_temp_file_count(), 0u);
}

TEST_F(DataFileTest, XmlHookReadsColladaFromDiskAndOtherXmlThroughTheArchive) {
    data_mode = DATA_WRITE;
    add_data("<music bpm=\"120\"/>", "data/music.xml", 18);
    write_datafile();
    data_clear_entries();
    data_mode = DATA_READ;
    read_datafile();
    // The mixed-case extension shows that the COLLADA test ignores case. The archive has no such
    // entry, so a successful load can only come from disk.
    write_file("data/scene.DaE", "<COLLADA version=\"1.4.1\"/>");
    write_file("data/music.xml", "<music bpm=\"999\"/>");  // not consulted

    TiXmlDocument music;
    ASSERT_TRUE(load_xml_document(&music, "data/music.xml"));
    EXPECT_STREQ(music.RootElement()->Attribute("bpm"), "120");
    TiXmlDocument scene;
    ASSERT_TRUE(load_xml_document(&scene, "data/scene.DaE"));
    EXPECT_STREQ(scene.RootElement()->Value(), "COLLADA");

    TiXmlDocument missing;
    EXPECT_FALSE(load_xml_document(&missing, "data/missing.xml"));
    EXPECT_TRUE(missing.Error());
    EXPECT_EQ(missing.ErrorId(), TiXmlBase::TIXML_ERROR_OPENING_FILE);
    EXPECT_STREQ(missing.ErrorDesc(), "Failed to open file");
    // A fresh document, so the error text checked below cannot be left over from the previous
    // failure. Both routes, disk and archive, have to report a missing file in the same way.
    TiXmlDocument missing_dae;
    EXPECT_FALSE(load_xml_document(&missing_dae, "data/missing.dae"));
    EXPECT_STREQ(missing_dae.ErrorDesc(), "Failed to open file");
}

// TinyXML takes a character's length from its first byte: text ending inside
// a character would make it step over the terminating NUL and read on past
// its buffer.
TEST_F(DataFileTest, XmlTextEndingInsideACharacterIsFatal) {
    data_mode = DATA_LOOSE;
    // Each text stops one byte short of a whole character: 0xdf announces two bytes, 0xe2 three
    // and 0xf0 four. The .dae case covers the separate COLLADA route.
    struct Case {
        const char* file;
        const char* text;
    } cases[] = {
        {"data/two.xml", "<a>x</a>\xdf"},
        {"data/three.dae", "<a>x</a>\xe2\x82"},
        {"data/four.xml", "<a>x</a>\xf0\x9f\x98"},
    };
    for (const Case& c : cases) {
        write_file(c.file, c.text);
        TiXmlDocument doc;
        // EXPECT_EXIT runs the load in a child process, so the exit with status 1 does not end the
        // test run and the loop can go on.
        EXPECT_EXIT(load_xml_document(&doc, c.file), ::testing::ExitedWithCode(1),
                    "ends inside a multi-byte UTF-8 character")
            << c.file;
    }
    // Whole characters up to the last byte are read as ever.
    write_file("data/whole.xml", "<a>\xe2\x82\xac</a><!-- \xe2\x82\xac");
    TiXmlDocument doc;
    // The result is left unchecked because the text ends inside an unclosed comment. What matters
    // is that the root element before it was parsed.
    load_xml_document(&doc, "data/whole.xml");
    ASSERT_NE(doc.RootElement(), nullptr);
    EXPECT_STREQ(doc.RootElement()->GetText(), "\xe2\x82\xac");
}

TEST_F(DataFileTest, ReadAndWriteDoNothingInOtherModes) {
    data_mode = DATA_LOOSE;
    read_datafile();  // no data.ztl here: would be fatal in read mode
    write_datafile();
    EXPECT_FALSE(std::filesystem::exists("data.ztl"));
}

using DataFileDeathTest = DataFileTest;

TEST_F(DataFileDeathTest, MisuseAndMissingFilesAreFatal) {
    write_file("data/empty.txt", "");
    data_mode = DATA_READ;
    EXPECT_FATAL(add_data("x", "y", 1), "Illegal use of add_data(), can only be used in write mode!");
    data_mode = DATA_LOOSE;
    EXPECT_FATAL(get_data("y", nullptr), "Illegal use of get_data(), can only be used in read mode!");
    // An empty file is fatal while a missing one only gives null, so callers cannot treat the two
    // alike.
    EXPECT_FATAL(load_file("data/empty.txt", "rb", true, nullptr),
                 "Tried to read 0 bytes from data/empty.txt, got 0");
    data_mode = DATA_WRITE;
    EXPECT_FATAL(open_file("data/missing.png"), "fp is NULL");
    EXPECT_FATAL(add_data("x", "neg", -1), "Negative data size -1 for neg");
    // No add_data call has succeeded in this test, so there is nothing to write and the total
    // length is 0.
    EXPECT_FATAL(write_datafile(), "Negative or zero file length: 0");
    data_mode = DATA_READ;
    EXPECT_FATAL(read_datafile(), "Failed to open data file data.ztl for reading.\n");
}

TEST_F(DataFileDeathTest, CaseMatchOfSeveralFilesIsFatal) {
    // Neither spelling equals the requested one, so the rule that an exact name wins does not
    // apply and the choice between the two stays open.
    write_file("data/models/Wood.png", "a");
    write_file("data/models/WOOD.png", "b");
    data_mode = DATA_WRITE;
    EXPECT_FATAL(data_match_file_case("data/models/wood.png"),
                 "data/models/wood.png matches 2 files in data/models/ that differ only in case");
}
