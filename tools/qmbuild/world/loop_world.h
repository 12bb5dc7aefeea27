// The loop-and-ramp world the bike-handling and crash tests and the bike
// benchmark ride, built in memory (never written to the disc): 2 x 2 tiles
// of flat hardpack (grid 64, raw height 16000) with the oval's line
// (oval_track.h) and its nine splines. Along the line: the three checkpoint
// strips (codes 128-130, one cell thick, across the border too) and the crash
// pair where the oval has them; on the back straight a 20 degree take-off face
// coded `preload2` and, past a flat gap, a landing coded `landing2` falling
// back to the ground, which CRamps pairs. The track's border is
// `offHardpack`; inside the oval lie a sand patch and an `offHardpack` patch.
// Every terrain bitmap is painted (200, 100, 50) except a black patch inside
// the oval. s is the arc length along the line (0 at the start line, growing
// in the race direction); the back straight runs along -z at x 18336 from s
// 22566 to 34566.
#pragma once

#include "game/model/game_math.h"
#include "tools/qmbuild/graphics_file_writer.h"
#include "tools/qmbuild/world/oval_track.h"
#include "tools/qmbuild/world/track_line.h"
#include "tools/qmbuild/world/world_builder.h"

namespace loop_world {

constexpr double kGroundHeight = 16000.0 * 20.0 / 655.35;  // world units, upward
constexpr float kGroundY = -488.2887f;                     // model y of the flat ground

constexpr double kTakeOff0 = 24000, kTakeOff1 = 24400;  // the 20 degree face
constexpr double kTakeOffDegrees = 20.0;
constexpr double kTakeOffRise = 145.58784;  // 400 x tan 20 degrees
constexpr double kLanding0 = 27000, kLanding1 = 29000;
constexpr double kCrash0 = oval::kCrash0, kCrashMid = oval::kCrashMid, kCrash1 = oval::kCrash1;
constexpr double kStrips[3] = {oval::kStrips[0], oval::kStrips[1], oval::kStrips[2]};
constexpr double kStripThickness = 64;  // one cell
constexpr double kHalfWidth = 750, kBorderWidth = 500;

// Patches inside the oval (world x0, z0, x1, z1).
struct Rect {
  double x0, z0, x1, z1;
  bool holds(double x, double z) const { return x >= x0 && x < x1 && z >= z0 && z < z1; }
  double cx() const { return 0.5 * (x0 + x1); }
  double cz() const { return 0.5 * (z0 + z1); }
};
constexpr Rect kSand{12000, 11000, 14000, 14000};
constexpr Rect kOffHardpack{15000, 11000, 17000, 14000};
constexpr Rect kBlackPatch{12000, 16000, 14000, 19000};

constexpr GfxColour kGroundColour{200, 100, 50, 255};
constexpr GfxColour kBlack{0, 0, 0, 255};

const TrackLine& line();
TrackPaint paint();
// Ground height (world units, upward) with the take-off face and the landing shaped in.
double height(double x, double z);
// The world; callers may lay further code layers over it before building.
WorldBuilder builder();

// The line's point at s and lateral offset (positive left), y the ground there (model y).
qmVector3d pointAt(double s, double offset = 0.0);
// The line's horizontal unit heading at s.
qmVector3d headingAt(double s);

}  // namespace loop_world
