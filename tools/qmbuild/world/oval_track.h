// "DEBUG\OVAL.BIN": the small closed track the spline, ramp, bike-handling
// and crash tests ride. 2 x 2 tiles, grid 64, scaleY 20, flat at raw 16000,
// grass; a 1500-wide track with a 500 border around an oval of two
// straights (x 10336 and 18336, from z 8336 to 20336) and two half circles
// of radius 4000, raced towards +z on the start straight from (10336,
// 10336). Along it: hole shot, three checkpoint strips, a take-off rising
// 150 to its lip, a landing falling 150, a crash begin and a crash end.
// Built the same way on every run.
#pragma once

#include <string>
#include <vector>

#include "tools/qmbuild/data_folder.h"
#include "tools/qmbuild/world/track_line.h"
#include "tools/qmbuild/world/world_builder.h"

constexpr const char* kOvalName = "DEBUG\\OVAL.BIN";

namespace oval {
constexpr double kTakeOff0 = 26000, kTakeOff1 = 26600, kLanding0 = 28000, kLanding1 = 29000;
constexpr double kCrash0 = 31000, kCrashMid = 31500, kCrash1 = 32000;
constexpr double kStrips[3] = {6500, 16500, 40500};
constexpr double kStripThickness = 128;
constexpr double kHoleShot0 = 3000, kHoleShot1 = 4000;
}  // namespace oval

TrackLine ovalLine();
TrackPaint ovalPaint(uint8_t surface, uint8_t border);
// Ground height (world units, upward) with the ramps shaped in.
double ovalHeight(double x, double z);
// The world with its spline block; `surface` and `border` the track's codes.
WorldBuilder ovalBuilder(uint8_t surface = 2, uint8_t border = 61);

bool writeOval(DataFolder& folder);
// Loads the file from `root` through the terrain loader, the spline manager
// and both ramp tables; false, with the reason on stderr, unless there is one
// jump pair, one crash pair and the strips come in order along line 0.
bool verifyOval(const std::string& root);
