// The loop-and-ramp world the bike-handling and crash tests ride, in memory:
// 2 x 2 tiles of flat hardpack (grid 64, raw height 16000) with the oval's
// line (tools/qmbuild/world/oval_track.h) and its nine splines. Along the
// line: the three checkpoint strips (codes 128-130, one cell thick, across
// the border too) and the crash pair where the oval has them; on the back
// straight a 20 degree take-off face coded `preload2` and, past a flat gap, a
// landing coded `landing2` falling back to the ground, which CRamps pairs.
// The track's border is `offHardpack`; inside the oval lie a sand patch and
// an `offHardpack` patch. Every terrain bitmap is painted (200, 100, 50)
// except a black patch inside the oval.
//
// LoopWorld is a BikeRig on that ground with the spline manager and both
// ramp tables loaded; tests add bikes and place them by arc length s along
// the line (0 at the start line, growing in the race direction).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "game/world/ramps.h"
#include "game/world/spline_manager.h"
#include "game/world/terrain_type.h"
#include "tests/game/bike/bike_rig.h"
#include "tools/qmbuild/world/oval_track.h"
#include "tools/qmbuild/world/track_line.h"
#include "tools/qmbuild/world/world_builder.h"

namespace loop_world {

constexpr double kGroundHeight = 16000.0 * 20.0 / 655.35;  // world units, upward
constexpr float kGroundY = -488.2887f;                     // model y of the flat ground

// Along the line (s, world units). The back straight runs along -z at x 18336
// from s 22566 to 34566.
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

inline const TrackLine& line() {
  static const TrackLine l = ovalLine();
  return l;
}

inline TrackPaint paint() {
  TrackPaint p;
  p.surface = hardpack;
  p.border = offHardpack;
  p.halfWidth = kHalfWidth;
  p.borderWidth = kBorderWidth;
  p.stretches = {{oval::kHoleShot0, oval::kHoleShot1, holeShot, false},
                 {kTakeOff0, kTakeOff1, preload2, false},
                 {kLanding0, kLanding1, landing2, false},
                 {kCrash0, kCrashMid, crash_begin, false},
                 {kCrashMid, kCrash1, crash_end, false}};
  for (int n = 0; n < 3; ++n)
    p.stretches.push_back({kStrips[n], kStrips[n] + kStripThickness, uint8_t(checkpoint0 + n), true});
  return p;
}

// Ground height (world units, upward) with the take-off face and the landing shaped in.
inline double height(double x, double z) {
  static const TrackPaint shape = paint();
  static const std::vector<RampShape> ramps = {{kTakeOff0, kTakeOff1, 0, kTakeOffRise},
                                               {kLanding0, kLanding1, kTakeOffRise, 0}};
  return kGroundHeight + rampHeight(line(), shape, ramps, x, z);
}

// The world; tests may lay further code layers over it before building.
inline WorldBuilder builder() {
  WorldBuilder b(2, 64, 20.0f, 0);
  b.ground(height);
  const TrackPaint p = paint();
  b.fill(hardpack)
      .rectangle(kSand.x0, kSand.z0, kSand.x1, kSand.z1, sand)
      .rectangle(kOffHardpack.x0, kOffHardpack.z0, kOffHardpack.x1, kOffHardpack.z1, offHardpack)
      .codes([p](double x, double z) { return trackCode(line(), p, x, z); });
  b.bitmapColours([](double x, double z) { return kBlackPatch.holds(x, z) ? kBlack : kGroundColour; });
  std::vector<uint8_t> block;
  std::string error;
  EXPECT_TRUE(trackSplineBlock(line(), height, 2, true, 100.0f, 70.0f, 64.0f, 4, block, &error)) << error;
  b.splines(block);
  return b;
}

// The line's point at s and lateral offset (positive left), y the ground there (model y).
inline qmVector3d pointAt(double s, double offset = 0.0) {
  double x, z;
  line().at(s, offset, x, z);
  return qmVector3d(float(x), float(-height(x, z)), float(z));
}
// The line's horizontal unit heading at s.
inline qmVector3d headingAt(double s) {
  double x0, z0, x1, z1;
  line().at(s, 0.0, x0, z0);
  line().at(s + 1.0, 0.0, x1, z1);
  const double l = std::hypot(x1 - x0, z1 - z0);
  return qmVector3d(float((x1 - x0) / l), 0.0f, float((z1 - z0) / l));
}

class LoopWorld {
 public:
  explicit LoopWorld(WorldBuilder b = builder(), TrackType track = TRACKTYPE_OUTDOOR) : rig(std::move(b), track) {
    splines = CSplineManager::getSplineManager();
    EXPECT_EQ(splines->loadSplines(rig.world.terrain.splines, rig.world.terrain.splineLength, 64.0f, 4), nullptr);
    ramps = getRamps();
    ramps->preProcessJumpRamps();
    ramps->preProcessCrashRamps();
  }
  ~LoopWorld() { delete CRamps::instance; }  // the rig then cleans up the spline manager
  LoopWorld(const LoopWorld&) = delete;
  LoopWorld& operator=(const LoopWorld&) = delete;

  PhysBike* addBike(const bike_test::RacerSetup& setup = bike_test::RacerSetup()) { return rig.addBike(setup); }
  // Places `bike` on the line at s (and offset), facing the race direction.
  static void placeAt(PhysBike* bike, double s, double offset = 0.0) {
    bike->setStartPos(pointAt(s, offset), headingAt(s));
  }

  // Places `bike` at s as the race's grid does, lets it settle for `settle`
  // half-steps (bike 0 without input) and starts its race.
  void startAt(PhysBike* bike, double s, double offset = 0.0, int settle = 30) {
    placeAt(bike, s, offset);
    rig.ride(1);
    placeAt(bike, s, offset);
    rig.ride(settle);
    bike->startRace = 1;
  }

  bike_test::BikeRig rig;
  CSplineManager* splines = nullptr;
  CRamps* ramps = nullptr;
};

}  // namespace loop_world
