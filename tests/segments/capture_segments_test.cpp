// Captures made in segments (scripts/capture-segments.sh) against one
// capture of the same range: both encoded without loss, so the decoded
// frames must match checksum for checksum, and the sound must too. The
// segments run as local jobs, on two "hosts" that are both an sshd of the
// test's own on 127.0.0.1, and with a segment that fails.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"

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

// The checksum of every decoded frame of one stream ("v" or "a"), in order.
std::vector<std::string> frame_checksums(const std::string& file, const char* stream) {
    ProcessResult r = process_run({"ffmpeg", "-hide_banner", "-loglevel", "error", "-i", file, "-map",
                                   std::string("0:") + stream, "-f", "framemd5", "-"},
                                  "/", 300);
    std::vector<std::string> sums;
    if (r.status != 0) return sums;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        sums.push_back(line.substr(line.rfind(',') + 1));
    }
    return sums;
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
        ProcessResult r = process_run(
            concat(concat({PLUVOS_BINARY, "--batch", "--windowed", "--aa", "none", "--capture", single}, PICTURE),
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

    static std::string folder, single;
    static std::vector<std::string> video, audio;
};

std::string CaptureSegments::folder, CaptureSegments::single;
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

bool start_sshd(Sshd* s, std::string* why) {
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
    s->process = process_start({sshd, "-D", "-e", "-f", f + "/sshd_config"}, f);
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

TEST_F(CaptureSegments, TwoHostsOverSshJoinFrameForFrame) {
    Sshd sshd;
    std::string why;
    ASSERT_TRUE(start_sshd(&sshd, &why)) << why;
    const std::string logins = sshd.folder + "/hosts";
    {
        std::ofstream hosts(logins);
        hosts << "1/127.0.0.1\n1/localhost\n";
    }
    const std::string ssh = "ssh -p " + std::to_string(sshd.port) + " -i " + sshd.key +
                            " -o BatchMode=yes -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null"
                            " -o LogLevel=ERROR";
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
    const std::string wrapper = work + "/pluvos";
    {
        std::ofstream w(wrapper);
        w << "#!/bin/sh\ncase \" $* \" in\n  *' --frames " << second
          << ":'*) echo 'segment broke on purpose' >&2; exit 1 ;;\n"
          << "esac\nexec " << PLUVOS_BINARY << " \"$@\"\n";
    }
    chmod(wrapper.c_str(), 0755);
    const std::string tmp = work + "/tmp";
    mkdir(tmp.c_str(), 0755);
    const std::string out = work + "/out.mp4";
    ProcessResult r = process_run(concat(concat({"bash", SCRIPT, "--out", out, "--aa", "none", "--segments", "3",
                                                 "-j", "2", "--pluvos", wrapper},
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
                if (name == "." || name == ".." || name == "pluvos" || name == "tmp") continue;
                ++left;
                ADD_FAILURE() << "left behind: " << dir << "/" << name;
            }
            closedir(d);
        }
    }
    EXPECT_EQ(left, 0);
    remove_tree(work);
}

}  // namespace
