// Captures made in segments (scripts/capture-segments.sh) against one
// capture of the same range: both encoded without loss, so the decoded
// frames must match checksum for checksum, and the sound must too. The
// segments run as local jobs, on two "hosts" that are both an sshd of the
// test's own on 127.0.0.1 (one of them blind to the program's folder, for
// --send), with segments that fail, retried and resumed; the cut by cost
// from the probe and from a kept cost record; ranges and captures the
// program must refuse or clean up after.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/video.h"

namespace {

// The script runs the program under test (--pluvos): a build made by
// another compiler can round a few pixels differently.
const std::string SCRIPT = std::string(PLUVOS_SOURCE_DIR) + "/scripts/capture-segments.sh";
// Beats 66 to 70 at 30 fps: the city's last frames and the presentation's
// first, so a segment boundary falls on either side of a change of scene.
const std::vector<std::string> RANGE = {"--from", "66", "--to", "70"};
// Supersampled, so the segments must be drawn as the single capture is.
const std::vector<std::string> PICTURE = {"--resolution", "320x180", "--fps", "30", "--lossless", "--supersample", "2"};

std::string make_folder(const char* name) {
    std::string pattern = std::string("/tmp/pluvos-") + name + "-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    return mkdtemp(buffer.data()) ? std::string(buffer.data()) : std::string();
}

void remove_tree(const std::string& path) {
    process_run({"rm", "-rf", path}, "/", 60);
}

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Probe {
    int video_frames = -1;
    double video_seconds = -1, audio_seconds = -1;
};

Probe probe(const std::string& file) {
    Probe p;
    for (const char* stream : {"v:0", "a:0"}) {
        ProcessResult r = process_run({"ffprobe", "-v", "error", "-select_streams", stream, "-show_entries",
                                       "stream=duration,nb_frames", "-of", "default=nw=1", file},
                                      "/", 60);
        std::istringstream lines(r.out);
        std::string line;
        while (std::getline(lines, line)) {
            const size_t eq = line.find('=');
            if (eq == std::string::npos) continue;
            const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
            if (key == "duration") (stream[0] == 'v' ? p.video_seconds : p.audio_seconds) = atof(value.c_str());
            if (key == "nb_frames" && stream[0] == 'v') p.video_frames = atoi(value.c_str());
        }
    }
    return p;
}

class CaptureSegments : public ::testing::Test {
protected:
    // One capture of the range in a single process, shared by the tests.
    static void SetUpTestSuite() {
        folder = make_folder("segments");
        ASSERT_FALSE(folder.empty());
        single = folder + "/single.mp4";
        costs = folder + "/single.costs";
        ProcessResult r = process_run(
            concat(concat({PLUVOS_BINARY, "--batch", "--windowed", "--aa", "none", "--capture", single,
                           "--frame-costs", costs},
                          PICTURE),
                   RANGE),
            PLUVOS_DEMO_DIR, 600, {"SDL_AUDIODRIVER=dummy"});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        video = frame_checksums(single, "v");
        audio = frame_checksums(single, "a");
    }
    static void TearDownTestSuite() { remove_tree(folder); }

    // The joined file against the single capture: every frame and the sound.
    static void expect_same_as_single(const std::string& joined) {
        const std::vector<std::string> joined_video = frame_checksums(joined, "v");
        ASSERT_FALSE(video.empty());
        EXPECT_EQ(joined_video.size(), video.size());
        EXPECT_EQ(joined_video, video) << "a joined frame differs from the single capture's";
        EXPECT_FALSE(audio.empty());
        EXPECT_EQ(frame_checksums(joined, "a"), audio) << "the joined sound differs";
        const Probe p = probe(joined);
        EXPECT_EQ(p.video_frames, static_cast<int>(video.size()));
        EXPECT_NEAR(p.audio_seconds, p.video_seconds, 0.05);
    }

    static std::string folder, single, costs;
    static std::vector<std::string> video, audio;
};

std::string CaptureSegments::folder, CaptureSegments::single, CaptureSegments::costs;
std::vector<std::string> CaptureSegments::video, CaptureSegments::audio;

TEST_F(CaptureSegments, LocalJobsJoinFrameForFrame) {
    const std::string joined = folder + "/local.mp4";
    ProcessResult r = process_run(
        concat(concat({"bash", SCRIPT, "--out", joined, "--aa", "none", "--segments", "3", "-j", "2", "--pluvos",
                       PLUVOS_BINARY},
                      PICTURE),
               RANGE),
        PLUVOS_SOURCE_DIR, 900);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // Each segment reports its progress under its own tag.
    for (const char* tag : {"segment 000:", "segment 001:", "segment 002:"})
        EXPECT_NE((r.out + r.err).find(tag), std::string::npos) << tag << r.err;
    expect_same_as_single(joined);
}

// An sshd on 127.0.0.1 with throw-away keys; both "hosts" of the login file
// reach it, under two names.
struct Sshd {
    std::string folder, key;
    int port = 0;
    Process process;
};

// With `hidden` set, sshd runs in a mount namespace of its own where an
// empty tmpfs covers that folder: a host that cannot see it.
bool start_sshd(Sshd* s, std::string* why, const std::string& hidden = "") {
    s->folder = make_folder("sshd");
    if (s->folder.empty()) return *why = "no temporary folder", false;
    const std::string f = s->folder;
    for (const std::vector<std::string>& keygen :
         {std::vector<std::string>{"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", f + "/host_key"},
          std::vector<std::string>{"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", f + "/user_key"}}) {
        ProcessResult r = process_run(keygen, f, 60);
        if (r.status != 0) return *why = "ssh-keygen failed: " + r.err, false;
    }
    process_run({"cp", f + "/user_key.pub", f + "/authorized_keys"}, f, 10);
    chmod((f + "/authorized_keys").c_str(), 0600);
    // The privilege separation folder sshd checks for when started as root.
    if (geteuid() == 0) mkdir("/run/sshd", 0755);
    s->port = 20000 + getpid() % 20000;
    std::ofstream config(f + "/sshd_config");
    config << "Port " << s->port << "\nListenAddress 127.0.0.1\nHostKey " << f << "/host_key\n"
           << "AuthorizedKeysFile " << f << "/authorized_keys\nPidFile " << f << "/sshd.pid\n"
           << "PasswordAuthentication no\nKbdInteractiveAuthentication no\nUsePAM no\nStrictModes no\n"
           << "PermitRootLogin prohibit-password\n";
    config.close();
    s->key = f + "/user_key";
    const char* sshd = access("/usr/sbin/sshd", X_OK) == 0 ? "/usr/sbin/sshd" : "sshd";
    if (hidden.empty()) {
        s->process = process_start({sshd, "-D", "-e", "-f", f + "/sshd_config"}, f);
    } else {
        s->process = process_start({"unshare", "--mount", "sh", "-c",
                                    "mount -t tmpfs -o size=1m pluvos-hidden \"$1\" && exec \"$2\" -D -e -f \"$3\"", "sh",
                                    hidden, sshd, f + "/sshd_config"},
                                   f);
    }
    // Ready when a login runs a command.
    for (int i = 0; i < 100; ++i) {
        ProcessResult r = process_run({"ssh", "-p", std::to_string(s->port), "-i", s->key, "-o", "BatchMode=yes",
                                       "-o", "StrictHostKeyChecking=no", "-o", "UserKnownHostsFile=/dev/null",
                                       "-o", "LogLevel=ERROR", "127.0.0.1", "true"},
                                      f, 10);
        if (r.status == 0) return true;
        if (!process_running(s->process)) {
            ProcessResult gone = process_wait(&s->process, 1);
            return *why = "sshd ended: " + gone.err, false;
        }
        usleep(100 * 1000);
    }
    return *why = "sshd did not accept a login", false;
}

// The ssh command that logs in to the test's sshd.
std::string ssh_command(const Sshd& sshd) {
    return "ssh -p " + std::to_string(sshd.port) + " -i " + sshd.key +
           " -o BatchMode=yes -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o LogLevel=ERROR";
}

// A login file naming the test's sshd twice, as two hosts of one job each.
std::string write_two_hosts(const std::string& folder) {
    const std::string logins = folder + "/hosts";
    std::ofstream hosts(logins);
    hosts << "1/127.0.0.1\n1/localhost\n";
    return logins;
}

TEST_F(CaptureSegments, TwoHostsOverSshJoinFrameForFrame) {
    Sshd sshd;
    std::string why;
    ASSERT_TRUE(start_sshd(&sshd, &why)) << why;
    const std::string logins = write_two_hosts(sshd.folder);
    const std::string ssh = ssh_command(sshd);
    const std::string joined = folder + "/hosts.mp4";
    ProcessResult r = process_run(concat(concat({"bash", SCRIPT, "--out", joined, "--aa", "none", "--segments",
                                                 "2", "--sshloginfile", logins, "--ssh", ssh, "--pluvos",
                                                 PLUVOS_BINARY},
                                                PICTURE),
                                         RANGE),
                                  PLUVOS_SOURCE_DIR, 900);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    expect_same_as_single(joined);
    remove_tree(sshd.folder);
}

// A wrapper in place of the program in `folder`: the shell lines `before`,
// then the program itself; the data file beside it, as hosts are checked for.
std::string write_wrapper(const std::string& folder, const std::string& before) {
    const std::string wrapper = folder + "/pluvos";
    {
        std::ofstream w(wrapper);
        w << "#!/bin/sh\n" << before << "exec " << PLUVOS_BINARY << " \"$@\"\n";
    }
    chmod(wrapper.c_str(), 0755);
    symlink((std::string(PLUVOS_DEMO_DIR) + "/data.ztl").c_str(), (folder + "/data.ztl").c_str());
    return wrapper;
}

// The first frame and the frame count of the range.
bool range_frames(long long* first, long long* count) {
    ProcessResult frames = process_run(
        concat(concat({PLUVOS_BINARY, "--batch", "--windowed", "--aa", "none", "--print-frames"}, PICTURE), RANGE),
        PLUVOS_DEMO_DIR, 300, {"SDL_AUDIODRIVER=dummy"});
    return frames.status == 0 && sscanf(frames.out.c_str(), "%lld %lld", first, count) == 2;
}

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// A wrapper in place of the program that fails on the second of three
// segments.
TEST_F(CaptureSegments, AFailedSegmentFailsTheRunAndLeavesNoOutput) {
    ProcessResult frames = process_run(
        concat(concat({PLUVOS_BINARY, "--batch", "--windowed", "--aa", "none", "--print-frames"}, PICTURE), RANGE),
        PLUVOS_DEMO_DIR, 300, {"SDL_AUDIODRIVER=dummy"});
    ASSERT_EQ(frames.status, 0) << frames.err;
    long long first = -1, count = -1;
    ASSERT_EQ(sscanf(frames.out.c_str(), "%lld %lld", &first, &count), 2) << frames.out;
    ASSERT_EQ(static_cast<size_t>(count), video.size());
    const long long second = first + count / 3;

    const std::string work = make_folder("failing");
    ASSERT_FALSE(work.empty());
    std::ostringstream breaks;
    breaks << "case \" $* \" in\n  *' --frames " << second
           << ":'*) echo 'segment broke on purpose' >&2; exit 1 ;;\nesac\n";
    const std::string wrapper = write_wrapper(work, breaks.str());
    const std::string tmp = work + "/tmp";
    mkdir(tmp.c_str(), 0755);
    const std::string out = work + "/out.mp4";
    ProcessResult r = process_run(concat(concat({"bash", SCRIPT, "--out", out, "--aa", "none", "--cut", "frames",
                                                 "--segments", "3", "-j", "2", "--pluvos", wrapper},
                                                PICTURE),
                                         RANGE),
                                  PLUVOS_SOURCE_DIR, 900, {"TMPDIR=" + tmp});
    EXPECT_NE(r.status, 0);
    EXPECT_NE((r.out + r.err).find("segment broke on purpose"), std::string::npos) << r.out << r.err;
    EXPECT_NE(r.err.find("a segment failed"), std::string::npos) << r.err;
    EXPECT_NE(access(out.c_str(), F_OK), 0) << "a failed run left " << out;
    // No temporary segments and no half-written file remain.
    int left = 0;
    for (const std::string& dir : {tmp, work}) {
        if (DIR* d = opendir(dir.c_str())) {
            while (dirent* e = readdir(d)) {
                const std::string name = e->d_name;
                if (name == "." || name == ".." || name == "pluvos" || name == "data.ztl" || name == "tmp") continue;
                ++left;
                ADD_FAILURE() << "left behind: " << dir << "/" << name;
            }
            closedir(d);
        }
    }
    EXPECT_EQ(left, 0);
    remove_tree(work);
}

// The segments a dry run of the script cut: each one's first and end frame,
// and the drawing it expects of it (seconds, -1 for a cut by frames).
struct CutSegment {
    long long first, end;
    double expected_seconds;
};

std::vector<CutSegment> dry_run_cut(const std::vector<std::string>& options, ProcessResult* r) {
    *r = process_run(concat(concat(concat({"bash", SCRIPT, "--aa", "none", "--dry-run", "--pluvos", PLUVOS_BINARY},
                                          options),
                                   PICTURE),
                            RANGE),
                     PLUVOS_SOURCE_DIR, 600);
    std::vector<CutSegment> cut;
    std::istringstream lines(r->err);
    std::string line;
    while (std::getline(lines, line)) {
        long long a = 0, last = 0, frames = 0;
        int index = 0;
        double seconds = -1;
        if (sscanf(line.c_str(), "capture-segments:   segment %d: frames %lld to %lld (%lld frames, expected %lf",
                   &index, &a, &last, &frames, &seconds) >= 3) {
            cut.push_back({a, last + 1, seconds});
        }
    }
    return cut;
}

// The cut by cost from the probe: the segments follow one another over the
// whole range, and each is expected to cost what the others do by the
// probe's own measurements (whether those match a later capture's is the
// benchmark's question, bench/segment-makespan.sh: on a machine that is
// busy with other work they need not).
TEST_F(CaptureSegments, TheProbesCutGivesSegmentsOfNearlyEqualExpectedCost) {
    ProcessResult r;
    const std::vector<CutSegment> cut =
        dry_run_cut({"--out", folder + "/unused.mp4", "--segments", "3", "--cut", "cost"}, &r);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("probe: "), std::string::npos) << r.err;
    ASSERT_EQ(cut.size(), 3u) << r.err;
    std::ifstream in(costs);
    long long first_captured = -1, frame = 0, count = 0;
    double ms = 0;
    while (in >> frame >> ms) {
        if (first_captured < 0) first_captured = frame;
        ++count;
    }
    EXPECT_EQ(cut.front().first, first_captured);
    EXPECT_EQ(cut.back().end, first_captured + count);
    double most = 0, least = 1e30;
    for (size_t i = 0; i < cut.size(); ++i) {
        if (i > 0) {
            EXPECT_EQ(cut[i].first, cut[i - 1].end);
        }
        most = std::max(most, cut[i].expected_seconds);
        least = std::min(least, cut[i].expected_seconds);
    }
    EXPECT_GT(least, 0.0) << r.err;
    EXPECT_LT(most / least, 1.25) << r.err;
    EXPECT_FALSE(exists(folder + "/unused.mp4"));
}

// A kept cost record instead of the probe: a range whose first third costs
// nine times the rest is cut where the costs balance, far from the middle;
// frames the record lacks cost what the frame before them cost; a record of
// other frames is refused.
TEST_F(CaptureSegments, AKeptCostRecordCutsWhereItsCostsBalance) {
    std::ifstream in(costs);
    std::vector<long long> frames;
    long long frame = 0;
    double ms = 0;
    while (in >> frame >> ms) frames.push_back(frame);
    ASSERT_GE(frames.size(), 30u);
    const long long first = frames.front(), count = static_cast<long long>(frames.size());
    auto cost_of = [&](long long f) { return f - first < count / 3 ? 90.0 : 10.0; };
    const std::string record = folder + "/kept.costs";
    {
        std::ofstream out(record);
        // Every second frame of the dear third only: the ones between cost
        // the same by the rule above.
        for (long long f = first; f < first + count; ++f)
            if (f - first >= count / 3 || (f - first) % 2 == 0) out << f << " " << cost_of(f) << "\n";
    }
    ProcessResult r;
    const std::vector<CutSegment> cut =
        dry_run_cut({"--out", folder + "/unused.mp4", "--segments", "2", "--costs", record}, &r);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("probe: "), std::string::npos) << "a kept record needs no probe: " << r.err;
    ASSERT_EQ(cut.size(), 2u) << r.err;
    EXPECT_EQ(cut[0].first, first);
    EXPECT_EQ(cut[1].end, first + count);
    double sums[2] = {0, 0};
    for (int i = 0; i < 2; ++i)
        for (long long f = cut[i].first; f < cut[i].end; ++f) sums[i] += cost_of(f);
    // Balanced to within one dear frame, and far from the equal-frames cut.
    EXPECT_LE(std::abs(sums[0] - sums[1]), 90.0 + 1e-9) << r.err;
    EXPECT_LT(cut[0].end, first + count / 2 - 4) << r.err;

    // Two records, the second dear in its last third: each frame costs its
    // mean over the two, so the first and last thirds weigh alike and the
    // cut lies within one frame of the middle third's middle.
    const std::string whole = folder + "/whole.costs", mirrored = folder + "/mirrored.costs";
    {
        std::ofstream out(whole), out_mirrored(mirrored);
        for (long long f = first; f < first + count; ++f) {
            out << f << " " << cost_of(f) << "\n";
            out_mirrored << f << " " << cost_of(first + count - 1 - (f - first)) << "\n";
        }
    }
    const std::vector<CutSegment> mean_cut =
        dry_run_cut({"--out", folder + "/unused.mp4", "--segments", "2", "--costs", whole, "--costs", mirrored}, &r);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(mean_cut.size(), 2u) << r.err;
    double mean_sums[2] = {0, 0};
    for (int i = 0; i < 2; ++i)
        for (long long f = mean_cut[i].first; f < mean_cut[i].end; ++f)
            mean_sums[i] += (cost_of(f) + cost_of(first + count - 1 - (f - first))) / 2;
    EXPECT_LE(std::abs(mean_sums[0] - mean_sums[1]), 20.0 + 1e-9) << r.err;
    EXPECT_NEAR(static_cast<double>(mean_cut[0].end - first), count / 2.0, 1.0) << r.err;

    const std::string elsewhere = folder + "/elsewhere.costs";
    std::ofstream(elsewhere) << "1 20\n2 20\n";
    const std::vector<CutSegment> refused =
        dry_run_cut({"--out", folder + "/unused.mp4", "--segments", "2", "--costs", elsewhere}, &r);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(refused.empty());
    EXPECT_NE(r.err.find("has no cost for any frame from " + std::to_string(first)), std::string::npos) << r.err;
    EXPECT_FALSE(exists(folder + "/unused.mp4"));
}

// --send to hosts that cannot see the program's folder: without it, the
// check names the host and what it lacks before any segment starts; with
// it, the program and data are sent, render the range, and are removed.
TEST_F(CaptureSegments, SendRendersOnHostsWithoutTheProgram) {
    if (geteuid() != 0) GTEST_SKIP() << "hiding a folder from sshd needs a mount namespace (root)";
    const std::string program = make_folder("program");
    ASSERT_FALSE(program.empty());
    for (const std::string& file : {std::string(PLUVOS_BINARY), std::string(PLUVOS_DEMO_DIR) + "/data.ztl"})
        ASSERT_EQ(process_run({"cp", file, program + "/"}, "/", 60).status, 0);
    Sshd sshd;
    std::string why;
    ASSERT_TRUE(start_sshd(&sshd, &why, program)) << why;
    const std::string logins = write_two_hosts(sshd.folder);
    const std::string joined = folder + "/sent.mp4";
    const std::vector<std::string> run = concat(concat({"bash", SCRIPT, "--out", joined, "--aa", "none", "--segments",
                                                        "2", "--sshloginfile", logins, "--ssh", ssh_command(sshd),
                                                        "--pluvos", program + "/pluvos"},
                                                       PICTURE),
                                                RANGE);

    ProcessResult checked = process_run(run, PLUVOS_SOURCE_DIR, 300);
    EXPECT_EQ(checked.status, 1);
    for (const std::string host : {"127.0.0.1", "localhost"}) {
        EXPECT_NE(checked.err.find(host + " lacks the program (" + program + "/pluvos)"), std::string::npos)
            << checked.err;
    }
    EXPECT_NE(checked.err.find("no segment was started"), std::string::npos) << checked.err;
    EXPECT_EQ((checked.out + checked.err).find("segment 000:"), std::string::npos) << checked.err;
    EXPECT_FALSE(exists(joined));

    ProcessResult r = process_run(concat(run, {"--send"}), PLUVOS_SOURCE_DIR, 900);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    expect_same_as_single(joined);
    const size_t at = r.err.find("(/tmp/pluvos-send.");
    ASSERT_NE(at, std::string::npos) << r.err;
    const std::string sent = r.err.substr(at + 1, r.err.find(')', at) - at - 1);
    EXPECT_FALSE(exists(sent)) << sent << " was not removed";
    remove_tree(sshd.folder);
    remove_tree(program);
}

// A segment that fails once is tried again on the other host, and the run
// succeeds; the login file and the output are named relative to the folder
// the script starts in.
TEST_F(CaptureSegments, AFailedSegmentSucceedsOnItsRetryOnAnotherHost) {
    long long first = -1, count = -1;
    ASSERT_TRUE(range_frames(&first, &count));
    const std::string work = make_folder("retry");
    ASSERT_FALSE(work.empty());
    std::ostringstream once;
    once << "case \" $* \" in\n  *' --frames " << first + count / 2 << ":'*)\n"
         << "    if [ ! -e " << work << "/failed ]; then touch " << work
         << "/failed; echo 'segment broke once' >&2; exit 1; fi ;;\nesac\n";
    const std::string wrapper = write_wrapper(work, once.str());
    Sshd sshd;
    std::string why;
    ASSERT_TRUE(start_sshd(&sshd, &why)) << why;
    write_two_hosts(work);
    ProcessResult r = process_run(concat(concat({"bash", SCRIPT, "--out", "retried.mp4", "--aa", "none", "--cut",
                                                 "frames", "--segments", "2", "--retries", "1", "--sshloginfile",
                                                 "hosts", "--ssh", ssh_command(sshd), "--pluvos", wrapper},
                                                PICTURE),
                                         RANGE),
                                  work, 900);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE((r.out + r.err).find("segment broke once"), std::string::npos) << r.out << r.err;
    EXPECT_NE(r.err.find("segment 001 failed on localhost"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("segment 001 done on 127.0.0.1 (retry 1)"), std::string::npos) << r.err;
    expect_same_as_single(work + "/retried.mp4");
    remove_tree(sshd.folder);
    remove_tree(work);
}

// A run that ends with a segment missing keeps the finished ones in --keep;
// started again, it renders only the missing segment and the one whose
// file was cut short, and joins frame for frame equal.
TEST_F(CaptureSegments, AResumedRunRendersOnlyTheMissingSegments) {
    long long first = -1, count = -1;
    ASSERT_TRUE(range_frames(&first, &count));
    const std::string work = make_folder("resume");
    ASSERT_FALSE(work.empty());
    const long long third = first + count * 2 / 3;
    std::ostringstream logged;
    logged << "echo \"$*\" >>" << work << "/calls\n"
           << "if [ -e " << work << "/break ]; then case \" $* \" in *' --frames " << third
           << ":'*) echo 'interrupted on purpose' >&2; exit 1 ;; esac; fi\n";
    const std::string wrapper = write_wrapper(work, logged.str());
    const std::string kept = work + "/kept", out = work + "/out.mp4";
    const std::vector<std::string> run =
        concat(concat({"bash", SCRIPT, "--out", out, "--aa", "none", "--cut", "frames", "--segments", "3", "-j", "2",
                       "--retries", "0", "--keep", kept, "--pluvos", wrapper},
                      PICTURE),
               RANGE);
    std::ofstream(work + "/break").close();
    ProcessResult broken = process_run(run, PLUVOS_SOURCE_DIR, 900);
    EXPECT_EQ(broken.status, 1) << broken.err;
    EXPECT_FALSE(exists(out));
    ASSERT_TRUE(exists(kept + "/segment_000.mp4"));
    ASSERT_TRUE(exists(kept + "/segment_001.mp4"));
    EXPECT_FALSE(exists(kept + "/segment_002.mp4"));
    // The second segment's file cut short, as by a copy interrupted halfway.
    struct stat st;
    ASSERT_EQ(stat((kept + "/segment_001.mp4").c_str(), &st), 0);
    ASSERT_EQ(truncate((kept + "/segment_001.mp4").c_str(), st.st_size / 2), 0);

    unlink((work + "/break").c_str());
    unlink((work + "/calls").c_str());
    ProcessResult r = process_run(run, PLUVOS_SOURCE_DIR, 900);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.err.find("segment 000 is already whole"), std::string::npos) << r.err;
    std::ifstream calls(work + "/calls");
    std::vector<std::string> rendered;
    std::string line;
    while (std::getline(calls, line)) {
        const size_t at = line.find("--frames ");
        if (at != std::string::npos) rendered.push_back(line.substr(at + 9, line.find(' ', at + 9) - at - 9));
    }
    std::sort(rendered.begin(), rendered.end());
    const std::vector<std::string> expected = {
        std::to_string(first + count / 3) + ":" + std::to_string(third),
        std::to_string(third) + ":" + std::to_string(first + count)};
    EXPECT_EQ(rendered, expected);
    expect_same_as_single(out);
    remove_tree(work);
}

// Ranges outside the show are refused with status 1 and a message, by the
// script and by the program, and nothing is written.
TEST_F(CaptureSegments, ARangeOutsideTheShowIsRefused) {
    const std::string work = make_folder("refused");
    ASSERT_FALSE(work.empty());
    const std::string file = work + "/out.mp4";
    const std::vector<std::string> script = {"bash", SCRIPT, "--out", file, "--pluvos", PLUVOS_BINARY,
                                             "--resolution", "320x180", "--aa", "none"};
    const std::vector<std::string> program = {PLUVOS_BINARY, "--batch", "--windowed", "--resolution", "320x180",
                                              "--aa", "none", "--fps", "30", "--capture", file};
    struct Case {
        std::vector<std::string> argv;
        const char* message;
    };
    const Case cases[] = {
        {concat(script, {"--from", "400", "--to", "420"}), "Beat 400 is at or after the end of the music"},
        {concat(script, {"--from", "10", "--to", "10"}), "Nothing to capture between beats 10 and 10"},
        {concat(program, {"--from", "400", "--to", "420"}), "Beat 400 is at or after the end of the music"},
        {concat(program, {"--from", "300"}), "Beat 300 is at or after the end of the music"},
        {concat(program, {"--frames", "4500:4510"}), "Frame 4500 is at or after the end of the music"},
        {concat(program, {"--from", "12", "--to", "8"}), "Nothing to capture between beats 12 and 8"},
    };
    for (const Case& c : cases) {
        ProcessResult r = process_run(c.argv, PLUVOS_DEMO_DIR, 300, {"SDL_AUDIODRIVER=dummy"});
        EXPECT_EQ(r.status, 1) << c.message << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("frame 1/"), std::string::npos) << "a frame was drawn: " << r.err;
        EXPECT_FALSE(exists(file)) << c.message;
    }
    remove_tree(work);
}

// A capture into a folder too small for it (a 100 KB tmpfs in a mount
// namespace of its own) fails with status 1 and leaves nothing there, for
// the video and for the sound alone.
TEST_F(CaptureSegments, ACaptureIntoAFolderTooSmallLeavesNoFile) {
    const std::string small = make_folder("full");
    ASSERT_FALSE(small.empty());
    const std::vector<std::string> in_small_folder = {
        "unshare", "--user", "--map-root-user", "--mount", "sh", "-c",
        "dir=$1; shift; mount -t tmpfs -o size=100k pluvos-full \"$dir\" || exit 90\n"
        "\"$@\"; status=$?; echo \"left: [$(ls -A \"$dir\")]\"; exit $status",
        "sh", small, PLUVOS_BINARY, "--batch", "--windowed", "--aa", "none"};
    struct Case {
        std::vector<std::string> capture;
        const char* message;
    };
    const Case cases[] = {
        {concat(concat({"--capture", small + "/out.mp4"}, PICTURE), RANGE), "No space left on device"},
        {{"--sound-only", "--fps", "30", "--capture", small + "/sound.wav"}, "Failed to write"},
    };
    for (const Case& c : cases) {
        ProcessResult r = process_run(concat(in_small_folder, c.capture), PLUVOS_DEMO_DIR, 600,
                                      {"SDL_AUDIODRIVER=dummy"});
        ASSERT_NE(r.status, 90) << "could not mount a small folder: " << r.err;
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_NE(r.out.find("left: []"), std::string::npos) << r.out;
    }
    remove_tree(small);
}

}  // namespace
