// Offline rendering from outside: shots are repeatable, a capture lasts the
// beats asked for, and without ffmpeg it leaves PNG frames and a WAV file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "support/process.h"
#include "support/video.h"

namespace {

std::string out_dir(const std::string& name) {
    std::string dir = ::testing::TempDir() + "pluvos_offline_" + name;
    process_run({"rm", "-rf", dir}, "", 60);
    mkdir(dir.c_str(), 0700);
    return dir;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

const std::vector<std::string> window = {"--windowed", "--resolution", "640x360", "--aa", "none"};

ProcessResult run_demo(std::vector<std::string> args, const std::vector<std::string>& env = {}) {
    args.insert(args.begin(), window.begin(), window.end());
    args.insert(args.begin(), PLUVOS_BINARY);
    return process_run(args, PLUVOS_DEMO_DIR, 300, env);
}

// Duration in seconds of the first stream of `kind` ("video", "audio").
double stream_duration(const std::string& file, const std::string& kind) {
    ProcessResult r = process_run({"ffprobe", "-v", "error", "-select_streams",
                                   kind == "video" ? "v:0" : "a:0", "-show_entries",
                                   "stream=duration", "-of", "default=nw=1:nk=1", file},
                                  "", 60);
    return r.status == 0 ? atof(r.out.c_str()) : -1.0;
}

}  // namespace

TEST(OfflineShots, SameBuildMakesTheSamePictures) {
    std::string dir = out_dir("shots");
    ProcessResult a = run_demo({"--shot", "30=" + dir + "/a.png", "--shot", "300=" + dir + "/late.png"});
    ProcessResult b = run_demo({"--shot", "30=" + dir + "/b.png"});
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    std::string pa = slurp(dir + "/a.png"), pb = slurp(dir + "/b.png");
    ASSERT_FALSE(pa.empty());
    EXPECT_EQ(pa, pb);
    ProcessResult size = process_run({"identify", "-format", "%wx%h", dir + "/a.png"}, "", 30);
    EXPECT_EQ(size.out, "640x360");
    // No scene is active after beat 288: the frame is black.
    ProcessResult max = process_run({"convert", dir + "/late.png", "-format", "%[fx:maxima]", "info:"},
                                    "", 30);
    EXPECT_EQ(max.out, "0");
}

// A supersampled shot is drawn at twice the size and each 2x2 block of it
// averaged: it matches the shot drawn at the larger size and shrunk with a
// box filter, not the one shrunk by picking every other pixel (the city's
// edges tell the two apart). A supersampled capture has the size asked for.
TEST(OfflineShots, SupersampledShotsAreBoxFilteredFromTwiceTheSize) {
    std::string dir = out_dir("supersample");
    ProcessResult small = run_demo({"--resolution", "320x180", "--supersample", "2", "--shot", "40=" + dir + "/ss.png"});
    ProcessResult large = run_demo({"--shot", "40=" + dir + "/large.png"});
    ASSERT_EQ(small.status, 0) << small.err;
    ASSERT_EQ(large.status, 0) << large.err;
    ProcessResult size = process_run({"identify", "-format", "%wx%h", dir + "/ss.png"}, "", 30);
    EXPECT_EQ(size.out, "320x180");
    auto rmse = [&](const std::string& shrink) {
        ProcessResult r = process_run({"sh", "-c", "convert '" + dir + "/large.png' " + shrink +
                                                      " png:- | compare -metric RMSE '" + dir +
                                                      "/ss.png' png:- null: 2>&1; true"},
                                      "", 60);
        size_t open = r.out.find('(');
        return open == std::string::npos ? -1.0 : atof(r.out.c_str() + open + 1);
    };
    const double box = rmse("-scale 50%"), point = rmse("-sample 50%");
    ASSERT_GE(box, 0.0);
    ASSERT_GE(point, 0.0);
    EXPECT_LT(box, 0.004);
    EXPECT_GT(point, 4 * box + 0.005);

    ProcessResult capture = run_demo({"--resolution", "320x180", "--supersample", "2", "--capture",
                                      dir + "/ss.mp4", "--fps", "30", "--from", "40", "--to", "41"});
    ASSERT_EQ(capture.status, 0) << capture.err;
    ProcessResult probe = process_run({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                       "stream=width,height", "-of", "csv=p=0", dir + "/ss.mp4"},
                                      "", 60);
    EXPECT_EQ(probe.out, "320,180\n");
}

// Multisampling smooths the polygon edges the viewer sees: along the long
// edge of the intro's stage floor against the dark sky (the picture's
// lower left corner at beat 10), a 4x shot has pixels between the sky's
// grey level (13) and the floor's (about 70) all along the edge, where the
// plain shot steps from one to the other. The sky-only and floor-only
// pixels, the lamps and the blocks lie outside the band counted.
TEST(OfflineShots, AntiAliasingSmoothsPolygonEdges) {
    std::string dir = out_dir("antialiasing");
    auto in_between = [&](const std::string& aa) {
        const std::string file = dir + "/" + aa + ".png";
        ProcessResult shot = run_demo({"--aa", aa, "--shot", "10=" + file});
        EXPECT_EQ(shot.status, 0) << shot.err;
        EXPECT_EQ(shot.out.find("Anti-aliasing:"), std::string::npos) << shot.out;
        ProcessResult crop = process_run(
            {"convert", file, "-crop", "160x90+0+270", "+repage", "-colorspace", "gray", "-depth", "8", "gray:-"}, "", 60);
        EXPECT_EQ(crop.out.size(), 160u * 90u);
        int n = 0;
        for (unsigned char v : crop.out) n += v > 25 && v < 55;
        return n;
    };
    const int plain = in_between("none"), smooth = in_between("4x");
    EXPECT_LT(plain, 30);
    EXPECT_GT(smooth, 3 * plain + 40) << "plain " << plain;
}

TEST(OfflineCapture, VideoAndSoundLastTheRequestedBeats) {
    std::string dir = out_dir("capture");
    ProcessResult r =
        run_demo({"--capture", dir + "/out.mp4", "--from", "0", "--to", "8", "--fps", "30"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("frame 111/111"), std::string::npos);
    const double expected = 8.0 * 60.0 / 130.0;  // 8 beats at the soundtrack's tempo
    EXPECT_NEAR(stream_duration(dir + "/out.mp4", "video"), expected, 1.0 / 30);
    EXPECT_NEAR(stream_duration(dir + "/out.mp4", "audio"), expected, 1.0 / 30);
}

TEST(OfflineCapture, WithoutFfmpegWritesFramesAndWav) {
    std::string dir = out_dir("noffmpeg");
    // A search path where ffmpeg cannot be found.
    ProcessResult r = run_demo({"--capture", dir + "/out.mp4", "--from", "4", "--to", "5", "--fps", "10"},
                               {"PATH=/nonexistent"});
    ASSERT_EQ(r.status, 0) << r.err;
    struct stat st;
    EXPECT_EQ(stat((dir + "/out_000000.png").c_str(), &st), 0);
    EXPECT_EQ(stat((dir + "/out_000004.png").c_str(), &st), 0);
    EXPECT_NE(stat((dir + "/out_000005.png").c_str(), &st), 0);
    ASSERT_EQ(stat((dir + "/out.wav").c_str(), &st), 0);
    // 1 beat at 130 bpm, 16-bit stereo at 44100 Hz, plus the 44-byte header.
    EXPECT_NEAR(static_cast<double>(st.st_size - 44) / 4 / 44100, 60.0 / 130.0, 0.11);
}

TEST(OfflineCapture, WithoutBoundsTheWholeSongIncludingItsTail) {
    std::string dir = out_dir("whole");
    const int fps = 5;
    ProcessResult r = run_demo({"--capture", dir + "/all.mp4", "--fps", std::to_string(fps)});
    ASSERT_EQ(r.status, 0) << r.err;
    ProcessResult song = process_run({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                                      "default=nw=1:nk=1", "data/common/music/das-zentrolu.ogg"},
                                     PLUVOS_DEMO_DIR, 60);
    ASSERT_EQ(song.status, 0) << song.err;
    const double length = atof(song.out.c_str());
    // The music goes on a few beats after the last scene ends at beat 288.
    EXPECT_GT(length, 288.0 * 60.0 / 130.0 + 1.0);
    EXPECT_NEAR(stream_duration(dir + "/all.mp4", "video"), length, 1.0 / fps);
    EXPECT_NEAR(stream_duration(dir + "/all.mp4", "audio"), length, 1.0 / fps);
}

// Every frame is a function of its beat: one frame captured alone, in a
// fresh process, equals that frame of a capture that drew the frames before
// it (both without loss, so the decoded frames compare bit for bit). The
// ranges hold frames that once followed from the frames before them: the
// presentation's first beat (a wipe's height range grew with every frame
// drawn) and the intro's shaking last beat (random numbers from the one
// sequence every frame drew from). scripts/frame-check.sh checks frames
// spread over the whole show the same way.
TEST(OfflineCapture, AFrameAloneEqualsTheSameFrameOfALongerCapture) {
    const std::string dir = out_dir("alone");
    const struct {
        int first, end;
        std::vector<int> alone;
    } ranges[] = {{936, 956, {949, 950, 952}}, {262, 278, {270, 277}}};
    auto capture = [&](int first, int end) {
        const std::string file = dir + "/" + std::to_string(first) + "_" + std::to_string(end) + ".mp4";
        ProcessResult r = run_demo({"--batch", "--fps", "30", "--frames", std::to_string(first) + ":" + std::to_string(end),
                                    "--lossless", "--video-only", "--capture", file});
        EXPECT_EQ(r.status, 0) << r.err;
        return frame_checksums(file, "v");
    };
    for (const auto& range : ranges) {
        const std::vector<std::string> longer = capture(range.first, range.end);
        ASSERT_EQ(longer.size(), size_t(range.end - range.first));
        for (int n : range.alone) {
            const std::vector<std::string> alone = capture(n, n + 1);
            ASSERT_EQ(alone.size(), 1u) << "frame " << n;
            EXPECT_EQ(alone[0], longer[n - range.first]) << "frame " << n;
        }
    }
}
