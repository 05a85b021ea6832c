// Production pictures for the scene tests.
#include "scenes/scene_shots.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/stat.h>

#include <cstdlib>

// Runs the demo to write PNG shots, then measures them by running ImageMagick tools and parsing
// the numbers they print. A test makes a folder, has the shots taken into it and hands the files
// to the measuring functions. Those report failure as an empty list or -1, so a caller must check
// for that before comparing values.
const char* const SHOT_PICTURE = "640x360+0+60";
const char* const SHOT_TOP_BAR = "640x60+0+0";
const char* const SHOT_BOTTOM_BAR = "640x60+0+420";

std::string scene_shot_dir(const std::string& name) {
    // The process id keeps test programs running at the same time apart; a name reused within one
    // process gets the same folder, emptied.
    std::string dir = ::testing::TempDir() + "pluvos_scenes_" + name + "_" + std::to_string(getpid());
    process_run({"rm", "-rf", dir}, "", 60);
    mkdir(dir.c_str(), 0700);
    return dir;
}

ProcessResult take_scene_shots(const std::string& dir, const std::vector<std::string>& beats) {
    std::vector<std::string> args = {PLUVOS_BINARY, "--windowed", "--resolution", "640x480",
                                     "--aspect",    "16:9",       "--aa",         "none"};
    for (const std::string& b : beats) {
        args.push_back("--shot");
        args.push_back(b + "=" + dir + "/" + b + ".png");
    }
    return process_run(args, PLUVOS_DEMO_DIR, 600, {"SDL_AUDIODRIVER=dummy"});
}

std::vector<double> measure_region(const std::string& file, const std::string& region,
                                   const std::string& fx, const std::vector<std::string>& ops) {
    std::vector<std::string> args = {"convert", file, "-crop", region, "+repage"};
    // The operations follow the crop, so they see only the region's pixels.
    args.insert(args.end(), ops.begin(), ops.end());
    args.insert(args.end(), {"-format", fx, "info:"});
    ProcessResult r = process_run(args, "", 60);
    std::vector<double> values;
    if (r.status != 0) return values;
    const char* p = r.out.c_str();
    char* end = nullptr;
    // strtod leaves end at p when no number follows, which ends the loop.
    for (double v = strtod(p, &end); end != p; v = strtod(p, &end)) {
        values.push_back(v);
        p = end;
    }
    return values;
}

double region_mean(const std::string& file, const std::string& region) {
    std::vector<double> v = measure_region(file, region, "%[fx:mean]");
    return v.empty() ? -1 : v[0];
}

double picture_difference(const std::string& a, const std::string& b) {
    // compare exits 1 when the pictures differ; the metric goes to stderr
    // as "absolute (normalised)".
    ProcessResult r = process_run({"compare", "-metric", "RMSE", a, b, "null:"}, "", 60);
    const size_t open = r.err.find('(');
    // Parsing starts after the parenthesis: "655.35 (0.01)" gives 0.01.
    if (r.status > 1 || open == std::string::npos) return -1;
    return strtod(r.err.c_str() + open + 1, nullptr);
}
