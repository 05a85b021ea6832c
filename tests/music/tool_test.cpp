// pluvos-tool midi on the production's MIDI file and on a broken one.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "music/audio_fixtures.h"
#include "music/midi_bytes.h"

namespace {

// Runs pluvos-tool with `args`; returns its standard output and error, and
// its exit status in *status.
std::string run_tool(const std::string& args, int* status) {
    std::string command = std::string(PLUVOS_TOOL_BINARY) + " " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) out.append(buffer, n);
    int raw = pclose(pipe);
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

}  // namespace

TEST(PluvosToolMidi, Soundtrack) {
    int status = 0;
    std::string out = run_tool(std::string("midi ") + PLUVOS_DEMO_DIR "/data/common/music/das-zentrolu.mid",
                   &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("tempo: 130.00 bpm\n"), std::string::npos) << out;
    EXPECT_NE(out.find("time signature: 4/4"), std::string::npos) << out;
    EXPECT_NE(out.find("key signature: 1 flat, D minor"), std::string::npos) << out;
    EXPECT_NE(out.find("tracks: 5\n"), std::string::npos) << out;
    for (const char* name : {"Drums", "Bass", "Pad", "Lead", "Arp"})
        EXPECT_NE(out.find(std::string("\"") + name + "\": "), std::string::npos) << name;
}

TEST(PluvosToolMidi, BrokenFileAndUsage) {
    MidiBytes m = midi_header(1, 96);
    m.add_text("MTrk");
    m.add_u32(50);
    m.add({0, 0x90});
    std::string path = audio_fixtures().dir + "/cut.mid";
    ASSERT_TRUE(write_bytes(path, m.bytes.data(), m.bytes.size()));
    int status = 0;
    std::string out = run_tool("midi " + path, &status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("MIDI file is truncated: track 1 claims 50 bytes but only 2 remain"),
              std::string::npos) << out;
    out = run_tool("midi " + audio_fixtures().dir + "/none.mid", &status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("NULL-buffer specified"), std::string::npos) << out;
    run_tool("midi", &status);
    EXPECT_EQ(status, 2);
}

// The production description loads as the demo loads it, with at least one
// modulator of each kind on the soundtrack's tracks and an LFO whose
// controller template was read.
TEST(PluvosToolMusic, ProductionDescription) {
    int status = 0;
    std::string out = run_tool(
        std::string("music ") + PLUVOS_DEMO_DIR "/data/common/music/das-zentrolu.xml", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("tempo: 130.00 bpm, "), std::string::npos) << out;
    EXPECT_NE(out.find("tracks: 5\n"), std::string::npos) << out;
    EXPECT_NE(out.find("    LFO sine, period 4 beats, controller 74, ranges 0-42: 4 beats"),
              std::string::npos) << out;
    EXPECT_NE(out.find("    envelope attack "), std::string::npos) << out;
    EXPECT_NE(out.find("    arpeggiator updown, 2 octaves, period 0.25 beats"), std::string::npos)
        << out;
    run_tool("music", &status);
    EXPECT_EQ(status, 2);
}
