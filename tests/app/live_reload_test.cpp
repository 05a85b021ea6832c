// A real-time --loose run that takes in saved files while it plays, in a
// temporary copy of the loose data: F5 (and --watch, by itself) shows a
// replaced image and a replaced model at the same paused beat exactly as a
// shot of the new files does; broken files keep the last good version with
// one message each, and the run goes on to an Esc with status 0.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/process.h"
#include "window_support.h"

namespace {

const float BEAT = 160.0f;  // the greetings, its boards in view
const char IMAGE[] = "data/pluvos/greetings.jpg";   // the boards' texture
const char MODEL[] = "data/pluvos/greetings.dae";
const char MODULATORS[] = "data/common/music/cutoff-template.xml";

// A copy of the demo's loose data in a fresh temporary folder, removed again.
struct LooseCopy {
    std::string folder;
    LooseCopy() {
        char name[] = "/tmp/pluvos-live-XXXXXX";
        if (mkdtemp(name) == nullptr) return;
        folder = name;
        if (process_run({"cp", "-r", std::string(PLUVOS_DEMO_DIR) + "/data", folder + "/data"}, "", 120).status != 0)
            folder.clear();
    }
    ~LooseCopy() {
        if (!folder.empty()) process_run({"rm", "-rf", folder}, "", 60);
    }
    std::string path(const std::string& relative) const { return folder + "/" + relative; }
};

bool write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out);
}

// A one-colour JPEG made by ImageMagick.
bool write_flat_jpeg(const std::string& path, const std::string& colour) {
    return process_run({"convert", "-size", "64x64", "xc:" + colour, path}, "", 60).status == 0;
}

// The greetings model with its boards lifted far out of the picture.
bool lift_boards(const std::string& path) {
    std::string text = read_text(path);
    const std::string node = "<node id=\"boards\" name=\"boards\" sid=\"boards\" type=\"NODE\">";
    const size_t at = text.find(node);
    if (at == std::string::npos) return false;
    text.insert(at + node.size(), "<translate sid=\"lift\">0 0 100000</translate>");
    return write_file(path, text);
}

// The share of pixels in a strong magenta.
double magenta_share(const RgbaImage& image) {
    size_t hits = 0, all = image.rgba.size() / 4;
    for (size_t i = 0; i < image.rgba.size(); i += 4)
        if (image.rgba[i] > 140 && image.rgba[i + 2] > 140 && image.rgba[i + 1] < 90) ++hits;
    return all ? static_cast<double>(hits) / all : 0.0;
}

// A --loose shot of BEAT in the copy, as the run's picture must be.
RgbaImage loose_shot(const LooseCopy& copy, const std::string& name) {
    const std::string path = copy.path(name);
    ProcessResult r = process_run({PLUVOS_BINARY, "--loose", "--windowed", "--resolution", "640x480", "--aa", "none",
                                   "--shot", std::to_string(static_cast<int>(BEAT)) + "=" + path},
                                  copy.folder, 600, audio_env);
    if (r.status != 0) ADD_FAILURE() << r.out << r.err;
    return read_png(path);
}

RgbaImage screenshot(const std::string& id, const LooseCopy& copy, const std::string& name) {
    const std::string path = copy.path(name);
    if (!window_screenshot(id, path)) ADD_FAILURE() << "no screenshot " << name;
    return read_png(path);
}

// Starts a --loose run in the copy (extra options after) and brings it to
// BEAT, paused: Space, Home, three scene starts (20, 68, 148), three bars.
std::string start_paused_at_beat(Process* demo, const LooseCopy& copy, const std::vector<std::string>& extra) {
    std::vector<std::string> args = {"--loose", "--windowed", "--resolution", "640x480", "--aa", "none"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::string failure;
    const std::string id = start_demo_in(demo, copy.folder, args, &failure);
    if (id.empty()) {
        ADD_FAILURE() << failure;
        return "";
    }
    if (!wait_until_loaded(id, 240)) return "";
    press(id, "space");
    if (!wait_for_output(*demo, "paused at beat", 30)) return "";
    press(id, "Home");
    for (int i = 0; i < 3; ++i) press(id, "Next");
    for (int i = 0; i < 3; ++i) press(id, "Right");
    if (!wait_for_output(*demo, "seek to beat 160.00 (paused)", 30)) return "";
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    return id;
}

void expect_same_picture(const RgbaImage& seen, const RgbaImage& shot) {
    ASSERT_EQ(seen.width, 640);
    ASSERT_EQ(seen.height, 480);
    ASSERT_EQ(shot.width, 640);
    ASSERT_EQ(shot.height, 480);
    const Difference d = compare(seen, shot, 0, 0, 640, 480);
    EXPECT_LT(d.mean, 3.0);
    EXPECT_LT(d.changed, 0.01);
}

// Each test: its own copy of the data and its own run, paused at BEAT.
class LiveReload : public testing::Test {
protected:
    LooseCopy copy;
    Process demo;
    std::string id;  // the run's window

    // False, with the failure added, when the run did not get there.
    bool start(const std::vector<std::string>& extra) {
        if (copy.folder.empty()) {
            ADD_FAILURE() << "no copy of the loose data";
            return false;
        }
        id = start_paused_at_beat(&demo, copy, extra);
        if (id.empty()) ADD_FAILURE() << read_text(demo.out_path) << read_text(demo.err_path);
        return !id.empty();
    }

    // Esc ends the run with status 0; its output for more checks.
    ProcessResult end_with_escape() {
        press(id, "Escape");
        ProcessResult r = process_wait(&demo, 120);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        return r;
    }
};

TEST_F(LiveReload, F5ShowsAReplacedImageAndModelAtThePausedBeat) {
    ASSERT_TRUE(start({}));
    const RgbaImage before = screenshot(id, copy, "before.png");
    ASSERT_LT(magenta_share(before), 0.001);

    // The boards' image turns magenta: the next frames show it on the
    // boards, exactly where a shot of the new files has it.
    ASSERT_TRUE(write_flat_jpeg(copy.path(IMAGE), "magenta"));
    press(id, "F5");
    ASSERT_TRUE(wait_for_output(demo, std::string("reloaded image ") + IMAGE, 30)) << read_text(demo.out_path);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const RgbaImage retextured = screenshot(id, copy, "retextured.png");
    EXPECT_GT(magenta_share(retextured), 0.02);
    expect_same_picture(retextured, loose_shot(copy, "retextured_shot.png"));

    // The model with its boards lifted away: the scene is set up again from
    // it and shows the same paused beat without them.
    ASSERT_TRUE(lift_boards(copy.path(MODEL)));
    press(id, "F5");
    ASSERT_TRUE(wait_for_output(demo, std::string("reloaded ") + MODEL + ": PluvoGreetings set up again", 60))
        << read_text(demo.out_path) << read_text(demo.err_path);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const RgbaImage remodelled = screenshot(id, copy, "remodelled.png");
    EXPECT_LT(magenta_share(remodelled), 0.001);
    EXPECT_GT(compare(remodelled, retextured, 0, 0, 640, 480).changed, 0.02);
    expect_same_picture(remodelled, loose_shot(copy, "remodelled_shot.png"));
    // Still paused: the picture stands.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_LT(compare(screenshot(id, copy, "still.png"), remodelled, 0, 0, 640, 480).mean, 0.5);

    const ProcessResult r = end_with_escape();
    EXPECT_EQ(r.err.find("Reload:"), std::string::npos) << r.err;
}

TEST_F(LiveReload, BrokenFilesKeepTheirLastGoodVersionAndTheRunGoesOn) {
    ASSERT_TRUE(start({}));
    const RgbaImage before = screenshot(id, copy, "before.png");

    // Each broken file in turn, each with its own F5: one message naming
    // the file and what is wrong.
    const struct {
        const char* file;
        std::string bytes;
        const char* why;  // part of the message
    } broken[] = {
        {IMAGE, "not a picture at all", "libjpeg error"},
        {MODEL, read_text(copy.path(MODEL)).substr(0, 5000), "Could not load"},
        {MODULATORS, "<?xml version=\"1.0\" ?>\n<controller_template><range", "Could not load"},
    };
    for (const auto& b : broken) {
        SCOPED_TRACE(b.file);
        ASSERT_TRUE(write_file(copy.path(b.file), b.bytes));
        press(id, "F5");
        const std::string line = std::string("Reload: ") + b.file + ": ";
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (read_text(demo.err_path).find(line) == std::string::npos && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const std::string err = read_text(demo.err_path);
        const size_t at = err.find(line);
        ASSERT_NE(at, std::string::npos) << err;
        EXPECT_EQ(err.find(line, at + 1), std::string::npos) << "more than one message:\n" << err;
        const std::string message = err.substr(at, err.find('\n', at) - at);
        EXPECT_NE(message.find(b.why), std::string::npos) << message;
        EXPECT_NE(message.find("the previous version stays"), std::string::npos) << message;
    }

    // The overlay came on with the messages; below it the picture is the
    // one before, drawn from the last good versions.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const RgbaImage after = screenshot(id, copy, "after.png");
    ASSERT_EQ(after.width, 640);
    ASSERT_EQ(after.height, 480);
    EXPECT_GT(compare(after, before, 0, 60, 640, 160).changed, 0.005) << "no overlay";
    EXPECT_LT(compare(after, before, 0, 240, 640, 420).mean, 1.0);

    // The run is alive: it still seeks and reports.
    press(id, "Right");
    EXPECT_TRUE(wait_for_output(demo, "seek to beat 164.00 (paused)", 30)) << read_text(demo.out_path);
    end_with_escape();
}

TEST_F(LiveReload, WatchTakesInASaveByRenameOnceForABurst) {
    ASSERT_TRUE(start({"--watch"}));
    EXPECT_NE(read_text(demo.out_path).find("watching data for saved files"), std::string::npos);

    // An editor's save: a new file beside the old one, renamed over it; five
    // of them in a burst. No key is pressed.
    const std::string magenta = copy.path("magenta.jpg");
    ASSERT_TRUE(write_flat_jpeg(magenta, "magenta"));
    const std::string bytes = read_text(magenta);
    for (int i = 0; i < 5; ++i) {
        const std::string next = copy.path(std::string(IMAGE) + ".saving");
        ASSERT_TRUE(write_file(next, bytes));
        ASSERT_EQ(rename(next.c_str(), copy.path(IMAGE).c_str()), 0);
    }
    ASSERT_TRUE(wait_for_output(demo, std::string("reloaded image ") + IMAGE, 30)) << read_text(demo.out_path);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_GT(magenta_share(screenshot(id, copy, "watched.png")), 0.02);
    const std::string out = read_text(demo.out_path);
    size_t reloads = 0;
    for (size_t at = out.find("reloaded image"); at != std::string::npos; at = out.find("reloaded image", at + 1))
        ++reloads;
    EXPECT_EQ(reloads, 1u) << out;
    end_with_escape();
}

}  // namespace
