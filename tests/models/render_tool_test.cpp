// pluvos-tool render: production models drawn into PNG files of the asked
// size that show the model in the middle of the picture, and the command
// lines it refuses. The pictures are kept under build/render_tool/.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "collada/production_models.h"
#include "support/process.h"
#include "util/data/datafile.h"
#include "util/texture/image.h"

namespace {

// The tool's background: a dark grey (13, 13, 13).
const int BACKGROUND = 13;

std::string picture_dir() {
    const std::string dir = std::string(PLUVOS_DEMO_DIR) + "/../render_tool";
    mkdir(dir.c_str(), 0755);
    return dir;
}

ProcessResult run_render(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {PLUVOS_TOOL_BINARY, "render"};
    argv.insert(argv.end(), args.begin(), args.end());
    return process_run(argv, picture_dir(), 300);
}

void expect_fatal_message(const ProcessResult& r, const std::string& message) {
    EXPECT_EQ(r.status, 1) << r.err;
    const std::string tail = "\n\n" + message + "\n";
    ASSERT_GE(r.err.size(), tail.size()) << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - tail.size()), tail) << r.err;
}

struct Render {
    const char* model;
    std::vector<std::string> options;
    int width, height;
};

}  // namespace

TEST(RenderTool, PictureShowsTheModelInItsMiddle) {
    const Render renders[] = {
        // No camera in the file: the overview camera, at the default size.
        {"city_logo_lights.dae", {}, 640, 360},
        // No light in the file: the default light, casting shadows.
        {"pluvo_walk.dae", {"--size", "320x240", "--time", "0.4", "--camera", "0"}, 320, 240},
        {"greetings.dae", {"--size", "320x200", "--time", "8", "--no-shadows"}, 320, 200},
    };
    for (const Render& render : renders) {
        SCOPED_TRACE(render.model);
        const std::string out = production_model_label(render.model) + ".png";
        std::vector<std::string> args = {production_model_path(render.model), out};
        args.insert(args.end(), render.options.begin(), render.options.end());
        const ProcessResult r = run_render(args);
        ASSERT_EQ(r.status, 0) << r.err;

        data_mode = DATA_LOOSE;
        Image image;
        ASSERT_TRUE(image_load((picture_dir() + "/" + out).c_str(), &image));
        EXPECT_EQ((int)image.width, render.width);
        EXPECT_EQ((int)image.height, render.height);
        const size_t channels = image.bits_per_pixel / 8;  // the loader may add alpha
        ASSERT_GE(channels, 3u);
        // The middle third in both directions: a good part of it model (the
        // files' backdrops are black, like the background), in real colours
        // (not only the renderer's 0-or-255 garbage).
        int pixels = 0, covered = 0, mid_tones = 0;
        for (unsigned y = image.height / 3; y < 2 * image.height / 3; y++) {
            for (unsigned x = image.width / 3; x < 2 * image.width / 3; x++) {
                const unsigned char* p = image.pixels + channels * ((size_t)y * image.width + x);
                pixels++;
                covered += abs(p[0] - BACKGROUND) + abs(p[1] - BACKGROUND) + abs(p[2] - BACKGROUND) > 12;
                mid_tones += p[0] > 20 && p[0] < 235;
            }
        }
        EXPECT_GT(covered, pixels / 5);
        EXPECT_GT(mid_tones, pixels / 10);
        image_free(&image);
    }
}

TEST(RenderTool, RefusesWhatItCannotDraw) {
    const std::string greetings = production_model_path("greetings.dae");
    expect_fatal_message(run_render({greetings, "x.png", "--camera", "1"}),
                         "No camera 1 in " + greetings + ": its cameras are 0 to 0");
    const std::string city = production_model_path("city_logo_lights.dae");
    expect_fatal_message(run_render({city, "x.png", "--camera", "0"}),
                         "No camera 0 in " + city + ": the file has no cameras");
    const std::string image = std::string(PLUVOS_DEMO_DIR) + "/data/pluvos/greetings.jpg";
    expect_fatal_message(run_render({image, "x.png"}),
                         image + " is not a COLLADA file: its name must end in .dae");
    // A file the loader cannot read ends with the loader's report.
    const std::string missing = picture_dir() + "/missing.dae";
    expect_fatal_message(run_render({missing, "x.png"}),
                         "Could not load " + missing + ". Error='Failed to open file'. Exiting.\n");
    expect_fatal_message(
        run_render({std::string(PLUVOS_SOURCE_DIR) + "/tests/fixtures/collada/rejected_polylist.dae", "x.png"}),
        "Found neither triangles nor polygons in mesh arm-mesh!");
    expect_fatal_message(run_render({greetings, "x.png", "--size", "640x0"}),
                         "Bad picture size 640x0: give WIDTHxHEIGHT, each 1 to 4096");
    EXPECT_EQ(run_render({greetings}).status, 2);
}
