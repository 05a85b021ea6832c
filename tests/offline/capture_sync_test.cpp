// The sound of a capture is in step with its pictures: a scene flashes white
// from the beat of a kick drum on, and the first white frame and the kick's
// onset in the written sound lie within one frame of each other. Checked in
// both outputs: PNGs with a WAV file, and the video file made by ffmpeg.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "demo/offline.h"
#include "offline/demo_fixture.h"
#include "support/process.h"
#include "util/music/music.h"

namespace {

// The soundtrack's first kick drum, with the first bass note, comes on beat
// 16 after four bars of pad and arpeggio alone: below 150 Hz the sound jumps
// from near silence there.
const float HIT_BEAT = 16.0f;
const int FPS = 30;

std::string fresh_dir(const std::string& name) {
    std::string dir = ::testing::TempDir() + "pluvos_sync_" + name;
    process_run({"rm", "-rf", dir}, "", 60);
    mkdir(dir.c_str(), 0700);
    return dir;
}

// Seconds from the start of `sound` to its first sudden rise below about
// 150 Hz, where a kick drum's body and a bass line lie: the first 1 ms block
// in which the peak level of the low-passed sound exceeds five times its
// highest level over 100 ms before it (leaving out the last 5 ms, so that an
// attack spread over a few blocks still counts as one rise). -1 when there is
// none.
double low_onset_seconds(const MonoSound& sound) {
    const int block = sound.rate / 1000;
    const double a = 1.0 - std::exp(-2.0 * M_PI * 150.0 / sound.rate);
    std::vector<double> peak;
    double low = 0.0, level = 0.0;
    for (size_t i = 0; i < sound.samples.size(); ++i) {
        low += a * (sound.samples[i] - low);
        level = std::max(level, std::fabs(low));
        if ((i + 1) % block == 0) {
            peak.push_back(level);
            level = 0.0;
        }
    }
    const size_t window = 100, gap = 5;
    for (size_t b = window; b < peak.size(); ++b) {
        double before = *std::max_element(peak.begin() + (b - window), peak.begin() + (b - gap));
        if (peak[b] > 5.0 * before && peak[b] > 0.01) return static_cast<double>(b) * block / sound.rate;
    }
    return -1.0;
}

// Index of the first frame "STEM_NNNNNN.png" from `first_number` whose
// picture centre is white, or -1; `frames` receives the count of frames read.
int first_white_frame(const std::string& stem, int first_number, int* frames) {
    int found = -1;
    *frames = 0;
    for (int i = 0;; ++i) {
        char name[32];
        snprintf(name, sizeof(name), "_%06d.png", first_number + i);
        RgbaImage image = read_png(stem + name);
        if (image.rgba.empty()) break;
        ++*frames;
        const unsigned char* centre = &image.rgba[4 * (size_t(image.height / 2) * image.width + image.width / 2)];
        const bool white = centre[0] > 200 && centre[1] > 200 && centre[2] > 200;
        const bool black = centre[0] < 20 && centre[1] < 20 && centre[2] < 20;
        EXPECT_TRUE(white || black) << "frame " << i << " is neither black nor white";
        if (white && found < 0) found = i;
        if (!white && found >= 0) ADD_FAILURE() << "frame " << i << " is dark after the flash began";
    }
    return found;
}

// Start time in seconds of the first stream of `kind` ("v" or "a") in a file.
double stream_start(const std::string& file, const char* kind) {
    ProcessResult r = process_run({"ffprobe", "-v", "error", "-select_streams", std::string(kind) + ":0",
                                   "-show_entries", "stream=start_time", "-of", "default=nw=1:nk=1", file},
                                  "", 60);
    return r.status == 0 ? atof(r.out.c_str()) : NAN;
}

class CaptureSync : public ::testing::TestWithParam<bool> {};

TEST_P(CaptureSync, FlashFrameMeetsTheDrumHit) {
    const bool with_ffmpeg = GetParam();
    if (with_ffmpeg) {
        ASSERT_EQ(process_run({"ffmpeg", "-version"}, "", 30).status, 0) << "ffmpeg is not installed";
    }
    std::unique_ptr<Demo> demo = make_test_demo(640, 360, {{new FlashScene, HIT_BEAT, HIT_BEAT + 1.0f}});
    ASSERT_NE(demo, nullptr);
    std::string dir = fresh_dir(with_ffmpeg ? "ffmpeg" : "png");

    CaptureRequest request;
    request.file = dir + "/sync.mp4";
    request.fps = FPS;
    request.from_given = request.to_given = true;
    request.from_beat = HIT_BEAT - 0.5f;
    request.to_beat = HIT_BEAT + 0.5f;
    if (with_ffmpeg) {
        render_capture(demo.get(), request);
    } else {
        // As on a machine without ffmpeg.
        std::string path = getenv("PATH") ? getenv("PATH") : "";
        setenv("PATH", "/nonexistent", 1);
        render_capture(demo.get(), request);
        setenv("PATH", path.c_str(), 1);
    }

    // Both outputs as PNG frames numbered from 0 and a WAV file, with the
    // times at which the first frame and the first sample are shown.
    std::string stem = dir + "/sync";
    double video_start = 0.0, audio_start = 0.0;
    if (with_ffmpeg) {
        video_start = stream_start(request.file, "v");
        audio_start = stream_start(request.file, "a");
        ASSERT_FALSE(std::isnan(video_start) || std::isnan(audio_start));
        stem = dir + "/decoded";
        ASSERT_EQ(process_run({"ffmpeg", "-v", "error", "-i", request.file, "-map", "0:v", "-start_number", "0",
                               stem + "_%06d.png", "-map", "0:a", "-c:a", "pcm_s16le", stem + ".wav"},
                              "", 120)
                      .status,
                  0);
    }
    int frames = 0;
    const int flash = first_white_frame(stem, 0, &frames);
    ASSERT_GT(frames, FPS / 3);
    ASSERT_GT(flash, 0) << "no dark frame before the flash";

    MonoSound sound = read_wav_mono(stem + ".wav");
    ASSERT_EQ(sound.rate, 44100);
    ASSERT_NEAR(sound.samples.size() / 44100.0, static_cast<double>(frames) / FPS, 0.05);
    const double onset = low_onset_seconds(sound);
    ASSERT_GE(onset, 0.0);

    const double flash_seconds = video_start + static_cast<double>(flash) / FPS;
    const double onset_seconds = audio_start + onset;
    EXPECT_LE(std::fabs(flash_seconds - onset_seconds), 1.0 / FPS)
        << "flash at " << flash_seconds << " s, kick at " << onset_seconds << " s of the capture";
    // The kick is where the composition puts it: on the hit beat.
    const double first_frame_seconds = std::ceil(demo->music->seconds_at_beat(request.from_beat) * FPS - 1e-9) / FPS;
    EXPECT_NEAR(first_frame_seconds + onset, demo->music->seconds_at_beat(HIT_BEAT), 0.005);
}

INSTANTIATE_TEST_SUITE_P(Outputs, CaptureSync, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Ffmpeg") : std::string("PngAndWav");
                         });

}  // namespace
