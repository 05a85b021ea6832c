// Pictures of the production for the scene tests: one run of the built demo
// with a --shot per beat (640 x 480 window, 16:9 picture, so the letterbox
// bars show), and measurements of the PNG files through ImageMagick.
#pragma once

#include <string>
#include <vector>

#include "support/process.h"

// A fresh, empty folder for the shots of one test.
std::string scene_shot_dir(const std::string& name);

// Runs the demo once with a --shot for every beat; the pictures are
// dir/<beat>.png.
ProcessResult take_scene_shots(const std::string& dir, const std::vector<std::string>& beats);

// The numbers (0..1) ImageMagick prints for the format `fx` over the region
// "WxH+X+Y" of the picture, after the operations `ops` when given; empty
// when it could not measure.
std::vector<double> measure_region(const std::string& file, const std::string& region,
                                   const std::string& fx, const std::vector<std::string>& ops = {});

// The region's mean brightness (0..1); -1 when it could not be measured.
double region_mean(const std::string& file, const std::string& region);

// The normalised root-mean-square difference (0..1) of two pictures; -1
// when they could not be compared.
double picture_difference(const std::string& a, const std::string& b);

// The letterboxed picture of the 640 x 480 window and its two bars.
extern const char* const SHOT_PICTURE;
extern const char* const SHOT_TOP_BAR;
extern const char* const SHOT_BOTTOM_BAR;
