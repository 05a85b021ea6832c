// pluvos-tool sync-offsets on made-up runs whose offsets are known: a
// recording of click-track clicks with its timestamps, and a frame-times
// file whose picture is a given time, or whole beats, off the sound.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/process.h"
#include "sync/sync_report.h"

namespace {

const double kRate = 44100.0;
const double kSecondsPerBeat = 60.0 / 130.0;
const double kWallStart = 1700000000.25;  // when the recording's first frame was heard

struct TempFolder {
    std::string path;
    TempFolder() {
        char templ[] = "/tmp/pluvos-sync-test-XXXXXX";
        path = mkdtemp(templ);
    }
    ~TempFolder() { process_run({"rm", "-rf", path}, "", 30); }
};

// A made-up run: clicks of beats [first_beat, first_beat + beats) heard from
// `first_heard` seconds into the recording; the picture shows each beat
// `picture_late` seconds after it is heard, in frames every millisecond.
// `paused` is a stretch (seconds into the recording) where the picture
// stands still and its clicks are not counted.
//
// With a seek (`seek_at` >= 0) the picture draws nothing from `stall_from`
// to `seek_at` (one long frame, showing the beat it read when it began),
// then jumps to the whole beat `seek_beat` and holds it while the sound
// queued before the seek plays on for `queued` seconds; the new sound then
// starts at that beat and the picture runs again, `picture_late` behind it.
struct MadeUpRun {
    int first_beat = 8;
    int beats = 30;
    double first_heard = 1.0;
    double picture_late = 0.0;
    double pause_from = -1.0, pause_to = -1.0;
    double stall_from = -1.0, seek_at = -1.0, queued = 0.0;
    int seek_beat = 0;
    std::vector<std::pair<std::string, double>> actions;  // name, seconds into the recording
    // When >= 0: a clock-times file too, whose reading beside each frame is
    // this many seconds behind the beat the frame shows.
    double clock_behind = -1.0;

    double heard(int beat) const { return first_heard + (beat - first_beat) * kSecondsPerBeat; }
    double new_sound_at() const { return seek_at + queued; }

    // Every click heard: its beat and when, in the order heard.
    std::vector<std::pair<int, double>> clicks() const {
        std::vector<std::pair<int, double>> out;
        for (int b = first_beat; b < first_beat + beats; b++) {
            if (seek_at >= 0.0 && heard(b) + 0.02 > new_sound_at()) break;  // the queue ends there
            out.push_back({b, heard(b)});
        }
        if (seek_at >= 0.0)
            for (int k = 0; k < beats; k++) out.push_back({seek_beat + k, new_sound_at() + k * kSecondsPerBeat});
        return out;
    }

    void write(const std::string& dir) const {
        // The recording: silence with a click (the synthesizer's: a sine at
        // the beat's pitch class decaying in 5 ms) on every beat.
        const std::vector<std::pair<int, double>> heard_clicks = clicks();
        double length = heard_clicks.back().second + kSecondsPerBeat + 1.0;
        std::vector<int16_t> pcm(2 * static_cast<size_t>(length * kRate), 0);
        for (const auto& c : heard_clicks) {
            double hz = 440.0 * std::pow(2.0, (84 + 3 * (c.first % 8) - 69) / 12.0);
            size_t at = static_cast<size_t>(std::lround(c.second * kRate));
            for (size_t i = 0; i < static_cast<size_t>(0.02 * kRate); i++) {
                double t = i / kRate;
                int16_t v = static_cast<int16_t>(26000.0 * std::sin(2.0 * M_PI * hz * t) * std::exp(-t / 0.005));
                pcm[2 * (at + i)] = pcm[2 * (at + i) + 1] = v;
            }
        }
        FILE* f = fopen((dir + "/rec.raw").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(pcm.data(), 2, pcm.size(), f);
        fclose(f);
        // Reads of 220 frames, each a little after its last frame was heard,
        // some late as on a busy machine.
        f = fopen((dir + "/rec.stamps").c_str(), "w");
        ASSERT_NE(f, nullptr);
        fprintf(f, "# WALL_SECONDS END_FRAME\n");
        size_t frames = pcm.size() / 2;
        for (size_t end = 220, n = 0; end <= frames; end += 220, n++)
            fprintf(f, "%.6f %zu\n", kWallStart + end / kRate + 0.0004 + (n % 7 == 3 ? 0.012 : 0.0), end);
        fclose(f);
        // The picture: beat first_beat is shown `picture_late` after it is
        // heard, then the beat runs at the tempo (standing still while
        // paused, held after a seek until the new sound is heard).
        f = fopen((dir + "/frames.txt").c_str(), "w");
        ASSERT_NE(f, nullptr);
        fprintf(f, "# BEAT FRAME_MS WALL_SECONDS SCENES\n");
        FILE* clock = clock_behind >= 0.0 ? fopen((dir + "/clock.txt").c_str(), "w") : nullptr;
        if (clock) fprintf(clock, "# clock_beat wall_seconds\n");
        double beat = first_beat - 0.5;
        bool stalled = false;
        for (double t = heard(first_beat) + picture_late - 0.5 * kSecondsPerBeat; t < length; t += 0.001) {
            if (seek_at >= 0.0 && t >= stall_from && t < seek_at) {
                // One long frame: drawn with the beat read when it began.
                if (t + 0.001 >= seek_at) fprintf(f, "%.6f %.3f %.6f -\n", beat, 1000.0 * (seek_at - stall_from), kWallStart + t);
                stalled = true;
                continue;
            }
            if (seek_at >= 0.0 && t >= seek_at) {
                if (stalled) beat = seek_beat;  // the seek's frame
                stalled = false;
                if (t - picture_late >= new_sound_at()) beat += 0.001 / kSecondsPerBeat;
            } else {
                bool still = t - picture_late >= pause_from && t - picture_late < pause_to;
                if (!still) beat += 0.001 / kSecondsPerBeat;
            }
            fprintf(f, "%.6f 1.000 %.6f -\n", beat, kWallStart + t);
            if (clock) fprintf(clock, "%.6f %.6f\n", beat - clock_behind / kSecondsPerBeat, kWallStart + t);
        }
        fclose(f);
        if (clock) fclose(clock);
        f = fopen((dir + "/events.txt").c_str(), "w");
        ASSERT_NE(f, nullptr);
        for (const auto& a : actions) fprintf(f, "%s %.6f\n", a.first.c_str(), kWallStart + a.second);
        fclose(f);
    }
};

SyncReport analyse(const MadeUpRun& run, ProcessResult* result) {
    TempFolder dir;
    run.write(dir.path);
    std::vector<std::string> argv = {PLUVOS_TOOL_BINARY, "sync-offsets", dir.path + "/frames.txt",
                                     dir.path + "/rec.raw", dir.path + "/rec.stamps", "--events",
                                     dir.path + "/events.txt"};
    if (run.clock_behind >= 0.0) argv.insert(argv.end(), {"--clock", dir.path + "/clock.txt"});
    *result = process_run(argv, "", 120);
    return parse_sync_report(result->out);
}

// The offset is found whichever way the picture is off, also by whole beats
// (a clock a beat or more off is told apart from one in step by the clicks'
// pitch), to within a few milliseconds (the made-up frames come every
// millisecond).
TEST(SyncOffsets, FindsTheOffsetOfThePicture) {
    const struct {
        const char* name;
        double late;
    } cases[] = {
        {"in step", 0.0},
        {"picture 30 ms late", 0.030},
        {"picture 20 ms early", -0.020},
        {"picture a beat late", kSecondsPerBeat},
        {"picture three beats early", -3 * kSecondsPerBeat},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MadeUpRun run;
        run.picture_late = c.late;
        ProcessResult r;
        SyncReport report = analyse(run, &r);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        ASSERT_TRUE(report.segments.count("run")) << r.out;
        const SyncSegment& all = report.segments.at("run");
        EXPECT_EQ(all.clicks, run.beats) << r.out;
        EXPECT_NEAR(all.median_ms, 1000.0 * c.late + 0.5, 2.5) << r.out;
        EXPECT_NEAR(all.worst_ms, 1000.0 * c.late + 0.5, 2.5) << r.out;
    }
}

// A clock-times file gives the clock's own readings: frames that show the
// heard beat (drawn ahead of a clock 12 ms behind) are in step, the clock 12
// ms behind.
TEST(SyncOffsets, ClockFileGivesTheClockApartFromTheFrames) {
    MadeUpRun run;
    run.clock_behind = 0.012;
    ProcessResult r;
    SyncReport report = analyse(run, &r);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_TRUE(report.segments.count("run") && report.segments.count("clock run")) << r.out;
    EXPECT_NEAR(report.segments.at("run").median_ms, 0.5, 2.5) << r.out;
    EXPECT_NEAR(report.segments.at("clock run").median_ms, 12.0, 2.5) << r.out;
    EXPECT_NEAR(report.segments.at("clock run").worst_ms, 12.0, 2.5) << r.out;
}

// Clicks are counted after the action whose three seconds they fall in;
// clicks heard while the picture is paused are left out.
TEST(SyncOffsets, SplitsTheRunAtTransportActions) {
    MadeUpRun run;
    run.picture_late = 0.010;
    run.actions = {{"right", 3.0}, {"pause", 8.0}, {"resume", 9.5}};
    run.pause_from = 8.0;
    run.pause_to = 9.5;
    ProcessResult r;
    SyncReport report = analyse(run, &r);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    auto clicks_between = [&](double from, double to) {
        int n = 0;
        for (int b = run.first_beat; b < run.first_beat + run.beats; b++)
            if (run.heard(b) >= from && run.heard(b) < to) n++;
        return n;
    };
    ASSERT_TRUE(report.segments.count("after right") && report.segments.count("after resume")) << r.out;
    EXPECT_EQ(report.segments.at("after right").clicks, clicks_between(3.0, 6.0)) << r.out;
    EXPECT_EQ(report.segments.at("after resume").clicks, clicks_between(9.5, 12.5)) << r.out;
    EXPECT_EQ(report.while_paused, clicks_between(8.0, 9.5)) << r.out;
    EXPECT_NEAR(report.segments.at("after right").median_ms, 10.5, 1.5) << r.out;
}

// The key of a pause is noted once it has gone out; the picture may have
// frozen a few milliseconds before that, while the sound already on its way
// played a click the frozen picture can never show before the resume. Such
// a click counts as heard while paused, not as late by the whole pause.
TEST(SyncOffsets, AClickHeardAfterThePictureFrozeForAPauseIsLeftOut) {
    MadeUpRun run;
    run.picture_late = 0.010;
    const double click = run.heard(20);
    // The picture stands still from 5 ms before the click; the key is noted
    // 10 ms after it.
    run.pause_from = click - 0.005 - run.picture_late;
    run.pause_to = click + 1.5;
    run.actions = {{"pause", click + 0.010}, {"resume", click + 1.5}};
    ProcessResult r;
    SyncReport report = analyse(run, &r);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    int paused = 0;
    for (int b = run.first_beat; b < run.first_beat + run.beats; b++)
        if (run.heard(b) >= click - 0.005 && run.heard(b) < click + 1.5) paused++;
    // (Before, the click after the freeze was matched with the first frame
    // after the resume: one click fewer here, and 1.5 s late.)
    EXPECT_EQ(report.while_paused, paused) << r.out;
}

// A seek after a stall, as a loaded machine shows it: the picture stalls
// while the old sound plays on, then jumps to a whole beat and holds it
// while the old sound still queued in the server is heard. The clicks the
// picture never showed (those of the stall and of the queue) count as
// without a frame, not as a beat eight away; the seek's target is shown
// when the held picture moves on with its sound; every other click keeps
// the picture's offset, and so does the clock.
TEST(SyncOffsets, ClicksThePictureNeverShowedAreNotMatchedElsewhere) {
    MadeUpRun run;
    run.picture_late = 0.015;
    run.beats = 16;
    run.stall_from = run.heard(14) + run.picture_late + 0.1;  // beat 14 is shown, then nothing for 3.2 s
    run.seek_at = run.stall_from + 3.2;
    run.seek_beat = 68;
    run.queued = 0.045;
    run.actions = {{"pagedown", run.seek_at - 1.0}};  // pressed during the stall
    ProcessResult r;
    SyncReport report = analyse(run, &r);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    int never_shown = 0, shown = 0;
    for (const auto& c : run.clicks()) {
        if (c.first < 68 && c.second + run.picture_late >= run.stall_from) never_shown++;
        else shown++;
    }
    ASSERT_GE(never_shown, 7);  // the stall and the queue
    EXPECT_EQ(report.heard, shown + never_shown) << r.out;
    ASSERT_TRUE(report.segments.count("run") && report.segments.count("clock run")) << r.out;
    const SyncSegment& all = report.segments.at("run");
    EXPECT_EQ(all.clicks, shown) << r.out;
    EXPECT_NEAR(all.median_ms, 15.5, 2.5) << r.out;
    EXPECT_NEAR(all.worst_ms, 15.5, 2.5) << r.out;
    EXPECT_NEAR(report.segments.at("clock run").median_ms, 15.0, 2.5) << r.out;
    EXPECT_NEAR(report.segments.at("clock run").worst_ms, 15.0, 2.5) << r.out;
    // The stretch after the key starts where the demo took it, after the
    // long frame: the new sound's clicks, the target's first.
    ASSERT_TRUE(report.segments.count("after pagedown")) << r.out;
    EXPECT_GE(report.segments.at("after pagedown").clicks, 6) << r.out;
    EXPECT_NEAR(report.segments.at("after pagedown").worst_ms, 15.5, 2.5) << r.out;
}

// Bad input ends with a message and status 1 (or 2 for a bad command line),
// never a crash.
TEST(SyncOffsets, BadInputIsAnError) {
    TempFolder dir;
    MadeUpRun run;
    run.write(dir.path);
    const std::string frames = dir.path + "/frames.txt", raw = dir.path + "/rec.raw",
                      stamps = dir.path + "/rec.stamps";
    FILE* f = fopen((dir.path + "/broken.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fprintf(f, "12.5 not-a-number\n");
    fclose(f);
    const std::string broken = dir.path + "/broken.txt", missing = dir.path + "/missing";
    const struct {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {{frames, raw, missing}, 1, "cannot read"},
        {{missing, raw, stamps}, 1, "cannot read"},
        {{broken, raw, stamps}, 1, "malformed"},
        {{frames, raw, broken}, 1, "malformed"},
        {{frames, raw, stamps, "--events", broken}, 1, "malformed"},
        {{frames, raw, stamps, "--clock", broken}, 1, "malformed"},
        // One reading per frame, or the pairs would be wrong.
        {{frames, raw, stamps, "--clock", stamps}, 1, "clock readings for the"},
        {{frames, raw, stamps, "--clock"}, 2, "usage"},
        {{frames, "--pace", "fast"}, 2, "usage"},
        {{frames, raw}, 2, "usage"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv = {PLUVOS_TOOL_BINARY, "sync-offsets"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        ProcessResult r = process_run(argv, "", 60);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

// stamp-pcm keeps every byte and stamps every read with a rising wall clock
// that is now.
TEST(SyncOffsets, StampPcmKeepsTheBytesAndStampsTheReads) {
    TempFolder dir;
    std::string input(44100 * 4, '\0');
    for (size_t i = 0; i < input.size(); i++) input[i] = static_cast<char>(i * 7);
    ProcessResult r = process_run(
        {"sh", "-c", "\"$0\" stamp-pcm \"$1\" \"$2\" < \"$3\"", PLUVOS_TOOL_BINARY, dir.path + "/out.raw",
         dir.path + "/out.stamps", dir.path + "/in.raw"},
        "", 60);
    // The input did not exist yet: the shell's redirection fails first.
    EXPECT_NE(r.status, 0);
    FILE* f = fopen((dir.path + "/in.raw").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(input.data(), 1, input.size(), f);
    fclose(f);
    double before = static_cast<double>(time(nullptr));
    r = process_run({"sh", "-c", "\"$0\" stamp-pcm \"$1\" \"$2\" < \"$3\"", PLUVOS_TOOL_BINARY,
                     dir.path + "/out.raw", dir.path + "/out.stamps", dir.path + "/in.raw"},
                    "", 60);
    ASSERT_EQ(r.status, 0) << r.err;
    ProcessResult cat = process_run({"cmp", dir.path + "/in.raw", dir.path + "/out.raw"}, "", 30);
    EXPECT_EQ(cat.status, 0) << cat.out;
    f = fopen((dir.path + "/out.stamps").c_str(), "r");
    ASSERT_NE(f, nullptr);
    char line[256];
    ASSERT_NE(fgets(line, sizeof(line), f), nullptr);  // the header
    double wall = 0.0, last_wall = 0.0;
    long long end = 0, last_end = 0;
    int reads = 0;
    while (fscanf(f, "%lf %lld", &wall, &end) == 2) {
        EXPECT_GE(wall, last_wall);
        EXPECT_GT(end, last_end);
        EXPECT_GE(wall, before - 1.0);
        last_wall = wall;
        last_end = end;
        reads++;
    }
    fclose(f);
    EXPECT_GT(reads, 0);
    EXPECT_EQ(last_end, 44100);
}

}  // namespace
